// Batch nodes in batch files: each node is a scene-file node block whose "Specifics" hold its
// own record, read tolerantly and written in a fixed key order. Stored files rely on the type
// keywords and keys.
#pragma once

struct CoNode;
struct BNode;

// Adds the 17 kinds to the scene file's node-type registry (once; again is harmless).
void BatchRegisterKinds();
// Sets the scene node's file callbacks that hand its "Specifics" block to the record functions.
void BatchSetFileCallbacks(CoNode* node);
// Setup name as read or typed: "None" follows the node's name; a name outside the kind's library
// or whose file is missing leaves the node failed (state 2). The name is kept in either case.
void BatchResolveSetupName(BNode* record, CoNode* node, const char* name);
// The setup file of the node's setup name in its kind's library; false for an unsafe name.
bool BatchSetupPath(const BNode* record, char* path);
// The library (directory and extension) of a kind's setup files; false for a kind without.
bool BatchSetupLibrary(int kind, const char** directory, const char** extension);
