// The class library's truth type and the iterator reset positions.
#pragma once

enum KqBool : int { kqFalse = 0, kqTrue = 1 };
inline KqBool kqBool(bool b) {
    return b ? kqTrue : kqFalse;
}

enum KqCollectionPosition { kqStart = 0, kqEnd = 1 };
