// Vector channels: a group with one leaf per component ("x", "y" and "z", or "x" and "y"),
// found by position. Every function does nothing when the channel is null or not a group.
#pragma once

struct Channel;

Channel* ChVectorAllocate(const char* name);
Channel* ChVectorGetX(Channel* vector);
Channel* ChVectorGetY(Channel* vector);
Channel* ChVectorGetZ(Channel* vector);
void ChVectorSetDefaultValue(Channel* vector, const float v[3]);
void ChVectorSetValue(Channel* vector, const float v[3]);
void ChVectorGetCurrentValue(Channel* vector, float v[3]);
void ChVectorGetInterpolatedValue(Channel* vector, float v[3], float frame);

Channel* ChVector2Allocate(const char* name);
void ChVector2SetDefaultValue(Channel* vector, float x, float y);
void ChVector2SetValue(Channel* vector, float x, float y);
void ChVector2GetCurrentValue(Channel* vector, float* x, float* y);
void ChVector2GetInterpolatedValue(Channel* vector, float* x, float* y, float frame);
