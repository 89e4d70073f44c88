// The text generator's files: the header helpers that mark the system's binary and text files
// with a magic text, a kind and a version; the binary "TEXT PLAIN" (one layer, .txt with its
// animation file .txa) and "TEXT GENERATOR" (several layers, .ttg with .atg) files, only read;
// the layer section of the Text page's setup file, written and read as token text; and plain
// character files imported and exported one or two bytes a character.
#pragma once

#include <cstdio>

struct TxDocRec;
struct TxAttPool;

extern const char txMagic[]; // "VANTREL SYSTEM'S STUFF"

// What the readers need from the font module; the text module's start-up fills these in.
struct TxFileHookTable {
    // Loads the named font into the font list's current font and gives the name the list
    // actually loaded (Helvetica when the name could not be loaded); none: the name is kept.
    const char* (*loadFont)(const char* name) = nullptr;
    // The font list's load type after loadFont (0 outline fonts, 1 multi-byte fonts).
    int (*loadType)() = nullptr;
    // The base name of the font behind a token's font instance; none: the token's font name.
    const char* (*instanceName)(void* instance) = nullptr;
};
extern TxFileHookTable TxFileHooks;

int MagicWriteBinaryHeader(FILE* file, const char* kind, float version);
float MagicReadBinaryHeader(FILE* file, const char* kind);
void MagicWriteAsciiHeader(FILE* file, const char* kind, float version);
float MagicReadAsciiHeader(FILE* file, const char* kind);

// Binary readers.
TxDocRec* TxReadF(FILE* file, FILE* animation, TxAttPool* pool);
TxDocRec* TxdReadF(FILE* file, FILE* animation, TxAttPool* pool);
TxDocRec* TxRead(const char* path, const char* animationPath, TxAttPool* pool);
TxDocRec* TxdRead(const char* path, TxAttPool* pool);
TxDocRec* TxdReadNoAnim(const char* path, TxAttPool* pool);
int TxgReadF(FILE* file, FILE* animation);
int TxgRead(const char* path);
int TxgReadNoAnim(const char* path);
int TxgReadDoc(const char* path);

// The layer section of the setup file.
int TxgSave(FILE* file);
void LibTextSaveDoc(FILE* file, TxDocRec* doc);
// -1 when a layer's paragraphs, rulers or attributes do not nest (refused says how, in words):
// the layers read before it are taken away again, so the generator holds what it held.
int TxgLoad(FILE* file, const char** refused = nullptr);
// None when no layer starts here or when the layer does not nest (refused then says how).
TxDocRec* LibTextLoadDoc(FILE* file, TxAttPool* pool, const char** refused = nullptr);

// Character files.
int TxImportAsciiF(FILE* file, TxDocRec* doc, int multiByte);
int TxImportAscii(const char* path, TxDocRec* doc, int multiByte);
int TxExportAsciiF(FILE* file, TxDocRec* doc);
int TxExportAscii(const char* path, TxDocRec* doc);
int TxdImportAsciiF(FILE* file, TxDocRec* doc, int multiByte);
int TxdImportAscii(const char* path, TxDocRec* doc, int multiByte);
int TxdExporttAsciiF(FILE* file, TxDocRec* doc);
int TxdExportAscii(const char* path, TxDocRec* doc);
int TxgCurImportAscii(const char* path, int multiByte);
