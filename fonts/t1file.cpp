// Font program file: token readers in plain and eexec mode, bytes, string literals.
#include "fonts/t1file.h"

#include "base/outsidefile.h"
#include "fonts/t1crypt.h"

#include <cstring>
#include <new>

namespace {
bool White(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
} // namespace

File::File(const char* path_, const char* mode_) {
    type = T1_FILE;
    name = AllocString(path_);
    path = AllocString(path_);
    // The nothrow form gives null when memory runs out, and the file then counts as not opened.
    // Callers have to look at opened, since a constructor returns nothing.
    decryptor = new (std::nothrow) EexecDecryptor;
    opened = decryptor && path ? Open(mode_) : 0;
}

int File::Open(const char*) {
    OutsideFileStatus status; // only a regular file, and no further than the bound
    stream = OutsideFileStream(path, OUTSIDE_LIST_BOUND, &status);
    if (!stream) {
        failed = 1;
        return 0;
    }
    char token[T1TokenSize];
    const int ok = ReadAsciiToken(token);
    // A comment line comes back as one token, so the whole first line is in the buffer. Only its
    // first 16 characters are compared, and whatever follows the 1, such as ".0: Name", is free.
    if (!ok || std::strncmp(token, "%!PS-AdobeFont-1", 16) != 0) return 0;
    // The header was read just to check it; the interpreter has to meet it again as the first
    // token.
    std::rewind(stream);
    failed = atEnd = 0;
    return 1;
}

void File::Close() {
    if (stream) std::fclose(stream);
    stream = nullptr;
    delete decryptor;
    decryptor = nullptr;
    // Later reads see failed and return 0. Closing twice does no harm, as both pointers are null
    // by then.
    failed = 1;
}

// All reading of the stream goes through here, so the end of the file is noted in one place:
// failed stays set and makes later ReadToken and ReadByte calls return 0.
int File::next() {
    if (!stream) return -1;
    const int c = std::getc(stream);
    if (c == EOF) {
        atEnd = 1;
        failed = 1;
        return -1;
    }
    return c;
}

int File::IsSeparatorToken(int c) {
    return c == '(' || c == ')' || c == '/' || c == '<' || c == '>' || c == '[' || c == ']' ||
           c == '{' || c == '}';
}

// Mode 1 is eexec. Entering it restarts the key, and a separator held back in the old mode is
// dropped.
void File::SetFilter(int m) {
    mode = m;
    if (m == 1 && decryptor) decryptor->reset();
    pendingSeparator = -1;
}

int File::ReadToken(char* buffer) {
    if (failed || !stream) return 0;
    return mode == 1 ? ReadEexecToken(buffer) : ReadAsciiToken(buffer);
}

// 0 is returned both for a zero byte and at the end of the file; failed tells the two apart.
int File::ReadByte() {
    if (failed || !stream) return 0;
    if (mode == 1) {
        const int c = ReadEexecByte();
        return c < 0 ? 0 : c;
    }
    return ReadAsciiByte();
}

int File::ReadAsciiByte() {
    const int c = next();
    return c < 0 ? 0 : c;
}

int File::ReadEexecByte() {
    // A byte given back is already plain. Sending it through the decryptor again would garble it
    // and shift the key for everything after it.
    if (pushedByte >= 0) {
        const int c = pushedByte;
        pushedByte = -1;
        return c;
    }
    int c;
    do c = next();
    while (c >= 0 && White(c));
    if (c < 0) return -1;
    // Two hexadecimal characters make one cipher byte, and white space between pairs is skipped. A
    // digit followed by white space or by the end of the file is a byte of its own: "a 4f" reads
    // as 0x0a, then 0x4f.
    char word[3] = {char(c), '\0', '\0'};
    c = next();
    if (c >= 0) {
        if (White(c))
            std::ungetc(c, stream); // a digit standing alone
        else
            word[1] = char(c);
    }
    return decryptor->DecryptAsciiByte(word);
}

// White space and separators end a token, and a separator is also a token by itself: "/Foo{" comes
// back as "/", "Foo" and "{".
int File::ReadAsciiToken(char* buffer) {
    int i = 0;
    for (;;) {
        const int c = next();
        if (c < 0) break;
        if (White(c)) {
            if (i == 0) continue;
            break;
        }
        if (c == '%') {
            // A comment runs to its line end, which it keeps; one cut off by the end of the file
            // fails like an over-long token.
            int d = c;
            for (;;) {
                // One place is kept for the closing zero, here and below.
                if (i >= T1TokenSize - 1) return 0;
                buffer[i++] = char(d);
                if (d == '\r' || d == '\n') break;
                d = next();
                if (d < 0) return 0;
            }
            buffer[i] = '\0';
            return 1;
        }
        if (IsSeparatorToken(c)) {
            if (i == 0) {
                buffer[i++] = char(c);
            } else {
                std::ungetc(c, stream);
            }
            break;
        }
        if (i >= T1TokenSize - 1) return 0;
        buffer[i++] = char(c);
    }
    buffer[i] = '\0';
    // A token that runs into the end of the file comes back as empty text with result 1; the call
    // after it returns 0.
    if (atEnd) buffer[0] = '\0';
    return 1;
}

int File::ReadEexecToken(char* buffer) {
    // In eexec mode ungetc cannot give back a separator, because the stream holds cipher text. The
    // plain character waits here and becomes the next token.
    if (pendingSeparator >= 0) {
        buffer[0] = char(pendingSeparator);
        buffer[1] = '\0';
        pendingSeparator = -1;
        return 1;
    }
    // The first four plain bytes of an eexec section are filler. They still have to be decrypted,
    // since each one moves the key on.
    while (skipped < 4) {
        if (ReadEexecByte() < 0) return 0;
        ++skipped;
    }
    int i = 0;
    for (;;) {
        const int c = ReadEexecByte();
        if (c < 0) return 0; // the encrypted part ended inside a token
        if (White(c)) {
            if (i == 0) continue;
            break;
        }
        if (c == '%') {
            int d = c;
            for (;;) {
                if (i >= T1TokenSize - 1) return 0;
                buffer[i++] = char(d);
                if (d == '\r' || d == '\n') break;
                d = ReadEexecByte();
                if (d < 0) return 0;
            }
            buffer[i] = '\0';
            return 1;
        }
        if (IsSeparatorToken(c)) {
            if (i == 0)
                buffer[i++] = char(c);
            else
                pendingSeparator = c;
            break;
        }
        if (i >= T1TokenSize - 1) return 0;
        buffer[i++] = char(c);
    }
    buffer[i] = '\0';
    return 1;
}

// The next byte of a string literal by mode, -1 when the file has ended.
int File::nextByModeForString() {
    if (!stream) return -1;
    if (mode == 1) return ReadEexecByte();
    return next();
}

// The opening parenthesis has been read already, so depth starts at 1. Inner pairs are kept and
// the last closing one is not: "a(b)c)" gives "a(b)c". On failure s keeps what was added so far.
int File::ReadString(AString& s) {
    int depth = 1;
    for (;;) {
        int c = nextByModeForString();
        if (c < 0) return 0;
        if (c == '\\') {
            // Decimal digits read as an octal number that stops at an 8 or 9; any run length is
            // taken, the value kept modulo 256. The first non-digit is given back.
            unsigned v = 0;
            bool octal = true;
            for (;;) {
                const int d = nextByModeForString();
                if (d < 0) return 0;
                if (d < '0' || d > '9') {
                    // The digit run is known to be over only after one byte too many. In eexec
                    // mode that byte is plain and goes to pushedByte, not back to the stream.
                    if (mode == 1)
                        pushedByte = d;
                    else
                        std::ungetc(d, stream);
                    break;
                }
                if (d >= '8') octal = false;
                // "\101" runs through 1, 8 and 65. In "\189" the 8 ends the number, so the value
                // stays 1, but the 8 and 9 are still consumed.
                if (octal) v = (v * 8 + unsigned(d - '0')) & 0xff;
            }
            if (!s.Put(char(v))) return 0;
            continue;
        }
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (depth == 0) return 1;
        if (!s.Put(char(c))) return 0;
    }
}

void File::print(int n) {
    for (int i = 0; i < n; ++i) std::putchar(' ');
    std::printf("{\n");
    printBase(n + 4);
    for (int i = 0; i < n; ++i) std::putchar(' ');
    std::printf("    value     : %s\n", path ? path : "(null)");
    for (int i = 0; i < n; ++i) std::putchar(' ');
    std::printf("}\n");
}
