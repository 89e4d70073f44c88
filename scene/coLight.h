// Light nodes: animated OpenGL point and spot lights with a position, rotation, colour and
// intensity (percent), spread and falloff, switched on and off over time by an "enable"
// channel, whose position can follow a motion path. The drawing walk binds each active light
// with CoLightBind at the light's place in the scene.
#pragma once

struct Channel;
struct ChPathRecord;
struct CoNode;
struct CoDatabase;

struct CoLightData {
    Channel* enable;
    Channel* position;
    Channel* rotation;
    Channel* colour;
    Channel* intensity;
    Channel* spread;
    Channel* falloff;
    Channel* speed; // child of position: the path's timing channel
    ChPathRecord* path;
};

CoNode* CoLightAllocate(CoDatabase* database, const char* name);
CoLightData* CoLightGet(CoNode* node);
void CoLightSetAttribute(CoLightData* light, int attribute, float value, int setKey, float frame);
float CoLightGetAttribute(CoLightData* light, int attribute);
void CoLightSetActive(CoLightData* light, int on, int setKey, float frame);
int CoLightIsActive(CoLightData* light);
void CoLightGetColour(CoLightData* light, float rgb[3]);
void CoLightGetPosition(CoLightData* light, float xyz[3]);
void CoLightGetRotation(CoLightData* light, float xyz[3]);
float CoLightGetIntensity(CoLightData* light);
float CoLightGetSpreadAngle(CoLightData* light);
float CoLightGetFalloff(CoLightData* light);
// Binds the light to GL light number - 1 at the origin of the current model-view matrix;
// nothing for an inactive light or a number above the GL light count.
void CoLightBind(CoLightData* light, int number);
