// The text module's start-up and shutdown: the font kit installed over the font engine, then the
// one text generator made for the Text page.
#pragma once

struct GFont;

// Start-up step (after the font module): installs the font kit and makes the generator.
void TextInit();
void TextUnInit();
// The kit's instance callback: a font of the font list by the last path component of a
// document's font name, at the size and slant; the load type of the generator's current layer,
// else the font module's. None for a name that is no file name.
void* TextKitInstance(const char* name, float size, float slant);
// The kit's glyph triangles over the font engine's meshes (kept per glyph), with the map the
// engine's drawing applies for the instance's size, font matrix and slant.
int TextKitTriangles(void* instance, int code, const float** xy, float affine[6]);
