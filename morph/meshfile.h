// The mesh file: a line-oriented text of keywords and values holding one mesh with its five
// element lists and their keys.
#pragma once

#include "morph/mesh.h"

#include <cstdio>

// Writes the mesh to an open stream.
void MeshSaveMesh(MeshRecord* mesh, FILE* out);
// Reads a mesh from the stream's current position: a new registered mesh in no ring, or null
// (with the reason on standard error under Debug) and nothing left behind.
MeshRecord* MeshRetrieveMesh(FILE* in);
