// N-trees: a square grid of one to four dimensions divided into cells by halving along chosen
// axes. Every node is named by a 32-bit location code (split flags, a level per axis, the
// interleaved position); the nodes live in a dynamic array sorted by code, so look-ups are
// binary searches. The tiled image files keep their tile layout in a two-dimensional n-tree.
#pragma once

#include <cstdint>
#include <cstdio>

inline constexpr uint32_t TDI_NTREE_LEAVES_ONLY = 0x80000000u;

// A tree is the dynamic array of its nodes (N words each; word 0 the location code) with a
// four-word header: mode and dimensions, N, iteration position, leaves made by subdivision.
using TDINtree = uint32_t*;

// The subdivision's question for every node: -3 stops, -2 fails, -1 neither stores nor splits,
// any other value is the mask of axes to split along (0 makes a leaf). payload holds the
// node's words 1 to N - 1, zeroed before the call.
using TDINtreeDecide = int (*)(uint32_t code, int childNumber, void* parentUser, void** user,
                               uint32_t* payload);
using TDINtreeRelease = void (*)(void* user);

TDINtree TDINtreeCreate(uint32_t dimensions, int wordsPerNode);
void TDINtreeFree(TDINtree tree);
TDINtree TDINtreeRead(FILE* f);
int TDINtreeWrite(FILE* f, TDINtree tree);
int TDINtreeGetDim(TDINtree tree);
int TDINtreeGetSize(TDINtree tree);
int TDINtreeGetResolution(int dimensions);
int TDINtreeCount(TDINtree tree);
uint32_t* TDINtreeGetNode(TDINtree tree, int index);
uint32_t* TDIGetLc(uint32_t* code, TDINtree tree, int index);
int TDIIntCoord(int dimMinusOne, uint32_t code, int axis);
int TDINtreeGetLevel(int dimensions, uint32_t code, int axis);
int TDINtreeGetCoords(int dimensions, const uint32_t* node, int* ranges);
int TDINtreeSubdiv(TDINtree* tree, uint32_t root, void* data, TDINtreeDecide decide,
                   TDINtreeRelease release, int maxLevel);
int TDINtreeGetChilds(TDINtree tree, int index, int* indices);
int TDINtreeCrunch(TDINtree* tree);
int TDINtreeResetElem(TDINtree tree);
int TDINtreeGetCurElem(TDINtree tree, uint32_t* code);
// The index of the node with this code, or -1.
int TDINtreeFind(TDINtree tree, uint32_t code);
// The node's start and end per axis as fractions of the resolution; bit i of the answer when
// it touches the low border of axis i, bit D + i the high border.
int TDINtreeGetCorners(int dimensions, uint32_t code, float* pairs);
// The leaves that touch the face of leaf code on side (axis side / 2; bit 0: 0 the low face,
// 1 the high face) and share some of its extent, as a new tree of the same dimensions and
// node size (in the order found), or null when there are none, when the leaf lies on the
// grid's border on that side, or when code is not a leaf of the tree.
TDINtree TDINtreeGetNeighbours(TDINtree tree, uint32_t code, int side);
// Prints a location code on standard output, without a newline: a tab, the position bits
// level by level (one character per axis, the last axis first, "-" where the node's level
// stops), then ":" and the split flags; "-1" for the code -1.
void TDIPrintLc(int dimMinusOne, uint32_t code);
