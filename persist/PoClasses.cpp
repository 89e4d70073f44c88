// Registrations of this library's persistent classes and ordering functions. They sit in one
// unit that the stream and tree code pull in, so every program that reads or writes records
// knows them.
#include "persist/PoBase.h"
#include "persist/PoSearchTree.h"
#include "persist/PoStream.h"
#include "persist/PoString.h"

PoClass PoBase::ignitor(PO_CLASS_BASE, "PoBase", createPoBase, readPoBase, PO_CLASS_BASE);
static PoFunction sortByUId(PO_FUNCTION_SORT_BY_UID, "poSortByUId",
                            reinterpret_cast<PoAnyFunction>(&poSortByUId));
static PoFunction sortByPId(PO_FUNCTION_SORT_BY_PID, "poSortByPId",
                            reinterpret_cast<PoAnyFunction>(&poSortByPId));
PoClass PoReference::ignitor(PO_CLASS_REFERENCE, "PoReference", createPoReference, readPoReference,
                             PO_CLASS_REFERENCE);
PoClass PoContainer::ignitor(PO_CLASS_CONTAINER, "PoContainer", createPoContainer, readPoContainer,
                             PO_CLASS_CONTAINER);
PoClass PoSearchTree::ignitor(PO_CLASS_SEARCH_TREE, "PoSearchTree", createPoSearchTree,
                              readPoSearchTree, PO_CLASS_SEARCH_TREE);
PoClass PoAvlTree::ignitor(PO_CLASS_AVL_TREE, "PoAvlTree", createPoAvlTree, readPoAvlTree,
                           PO_CLASS_AVL_TREE);
PoClass PoString::ignitor(PO_CLASS_STRING, "PoString", createPoString, readPoString,
                          PO_CLASS_STRING);
static PoClass pointerBaseClass(PO_CLASS_POINTER, "PoPointerBase", nullptr, nullptr,
                                PO_CLASS_POINTER);

void poRegisterLibraryClasses() {}
