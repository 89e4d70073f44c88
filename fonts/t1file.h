// The font program file as an interpreter object: the header check, the plain and eexec token
// readers, single bytes and string literals. Only the printable form of a Type 1 font is read
// (the eexec section as hexadecimal text); the segmented form (PFB) is refused at the header.
#pragma once

#include "fonts/t1object.h"

#include <cstdio>

class EexecDecryptor;

// Tokens are written into a caller's buffer of this size: at most 1023 characters and a NUL.
constexpr int T1TokenSize = 1024;

class File : public BasicAdobeObject {
public:
    char* path = nullptr;
    int mode = 0;    // 0 plain, 1 eexec
    int skipped = 0; // bytes of the eexec part skipped before its first token, 0 to 4
    int opened = 0;  // 1 when the file was opened and its header accepted

    File(const char* path, const char* mode);
    // Closes the stream and releases the decryptor; the object itself stays in the pool, so a
    // second close, or a read after it, does nothing.
    ~File() override { Close(); }
    int Open(const char* mode);
    void Close();
    int eof() const { return atEnd; }
    int ReadToken(char* buffer);
    int ReadByte();
    int ReadAsciiToken(char* buffer);
    int ReadEexecToken(char* buffer);
    int ReadAsciiByte();
    // The next plain byte of the eexec part, -1 at the end of the file.
    int ReadEexecByte();
    static int IsSeparatorToken(int c);
    void SetFilter(int mode);
    // Reads the body of a string literal whose "(" has been read up to its matching ")";
    // 0 when the file ends first or the string cannot grow.
    int ReadString(AString& string);
    void* getValue() override { return path; }
    void print(int indent) override;

private:
    std::FILE* stream = nullptr;
    EexecDecryptor* decryptor = nullptr;
    int failed = 0;
    int atEnd = 0;
    int pendingSeparator = -1;
    int pushedByte = -1; // a decrypted byte given back (string escapes in eexec mode)
    int next();          // the next stream byte, or -1 (end of file met, stream failed)
    int nextByModeForString();
};
