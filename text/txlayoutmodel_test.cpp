// Layout against an outside model: random paragraphs (words, spaces, tabs, every justification,
// margins, indents, leading, kern values) laid out in Helvetica at size 50 through the font
// engine give the line breaks, token positions and line positions that tests/layout_model.py
// computes from the AFM's widths and kerning pairs.
#include "text/txdoc.h"

#include "channel/channel.h"
#include "fonts/fontlist.h"
#include "fonts/gfont.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Float sums over a long line against the script's doubles.
double Tol(double v) {
    // An absolute part for values near zero plus a relative part for large ones: 0.0025 at 0 and
    // 0.0065 at 1000.
    return 2.5e-3 + 4e-6 * std::fabs(v);
}

// The reference fonts (scripts/fonts) under the build folder; empty when the package is missing.
std::string ReferenceDir() {
    // The static makes the lookup, and the possible font build, happen once per process.
    static std::string dir = [] {
        if (!fs::exists("/usr/share/fonts/type1/urw-base35")) return std::string();
        const std::string d = std::string(ZINTH_TEXT_BUILD) + "/reference";
        const std::string made = d + "/.made";
        // The lock keeps parallel test processes from building the fonts at the same time, and the
        // mark is tested again inside it so that a process that had to wait skips the work. The
        // mark is made only if the font script succeeds, so a failed build is tried again on the
        // next run.
        const std::string c = "mkdir -p '" + d + "' && flock '" + d + ".lock' sh -c \"test -e '" +
                              made + "' || { " + std::string(ZINTH_TEXT_SCRIPTS) + "/fonts '" + d +
                              "' && touch '" + made + "'; }\" >/dev/null 2>&1";
        if (!fs::exists(made)) std::system(c.c_str());
        // The mark decides, not the exit status of the command. A failed build therefore gives an
        // empty string, and the test is skipped.
        return fs::exists(made) ? d : std::string();
    }();
    return dir;
}

// Instance receives no context of its own, so the paths reach it through these globals. They must
// be set before the first font instance is requested.
std::string outlinePath, afmPath;

// The requested name is ignored, so every request gets the reference Helvetica at the given size
// and slant.
void* Instance(const char*, float size, float slant) {
    GFont* h = GFontFind(outlinePath.c_str(), afmPath.c_str(), 0);
    return h ? GFontSetSize(h, size, slant) : nullptr;
}

// Input for one document, used both for the script's file and for the real TxDocRec. Tokens are
// pairs of character code and user kern; the paragraph's end token is not listed.
struct Doc {
    float width;
    struct Para {
        int just;
        float left, indent, right, leading, kern, separation;
        std::vector<std::pair<int, float>> tokens;
    };
    std::vector<Para> paras;
};

std::vector<Doc> RandomDocs(int paragraphs) {
    // The fixed seed and the plain modulo in pick give the same documents on every run, whereas
    // the standard distributions may differ between libraries. The draws inside braces happen in a
    // fixed order too, because braced initialisers are evaluated from left to right.
    std::mt19937 rng(60);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    const std::string letters = "AVTWYLPavwyeotrkf.,'-0123456789";
    std::vector<Doc> docs;
    for (int made = 0; made < paragraphs;) {
        Doc d{float(600 + pick(600)), {}};
        const int n = 1 + pick(5);
        for (int i = 0; i < n && made < paragraphs; ++i, ++made) {
            // The right margin ranges from 150 to 1049 and the document width from 600 to 1199, so
            // some margins exceed the document and exercise the clamping.
            Doc::Para p{pick(7),
                        float(pick(4) * 20),
                        float(pick(3) * 30),
                        float(150 + pick(900)),
                        float(pick(3) * 7),
                        float(pick(5) - 2),
                        float(pick(3) * 5),
                        {}};
            // Zero words is possible and gives an empty paragraph. After each word comes a tab in
            // one case of ten, one space in seven and two spaces in two, so most paragraphs also
            // end in trailing blanks.
            const int words = pick(25);
            for (int w = 0; w < words; ++w) {
                const int len = 1 + pick(9);
                for (int k = 0; k < len; ++k)
                    p.tokens.push_back({letters[size_t(pick(int(letters.size())))],
                                        pick(6) == 0 ? float(pick(7) - 3) : 0.0f});
                const int gap = pick(10);
                if (gap == 0)
                    p.tokens.push_back({9, 0});
                else
                    for (int s = 0; s < (gap < 8 ? 1 : 2); ++s)
                        p.tokens.push_back({32, 0});
            }
            d.paras.push_back(p);
        }
        docs.push_back(d);
    }
    return docs;
}

TEST(TxLayoutModel, MatchesTheReferenceScript) {
    const std::string ref = ReferenceDir();
    if (ref.empty()) GTEST_SKIP() << "fonts-urw-base35 is missing";
    outlinePath = ref + "/outline/Helvetica.pfa";
    afmPath = ref + "/afm/Helvetica.afm";
    ASSERT_TRUE(fs::exists(outlinePath) && fs::exists(afmPath));
    TxFontKitSet(
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        [](void* i, int c, int n, float out[4]) {
            return FontKitChMetrics(static_cast<GFont*>(i), c, n, out);
        },
        Instance, [](void* i) { GFontFree(static_cast<GFont*>(i)); }, [] { return 1; });
    // The count is of paragraphs; each document takes one to five of them.
    const std::vector<Doc> docs = RandomDocs(200);
    const std::string in = ref + "/layout.in", out = ref + "/layout.out";
    {
        // The enclosing block closes the stream, so the file is complete on disk before the script
        // reads it. Codes are written as numbers, for instance "T 65 0" for an A without user
        // kern, and E closes a paragraph.
        std::ofstream f(in);
        for (const Doc& d : docs) {
            f << "D " << d.width << "\n";
            for (const Doc::Para& p : d.paras) {
                f << "P " << p.just << " " << p.left << " " << p.indent << " " << p.right << " "
                  << p.leading << " " << p.kern << " " << p.separation << "\n";
                for (auto [code, kern] : p.tokens)
                    f << "T " << code << " " << kern << "\n";
                f << "E\n";
            }
        }
    }
    // The 50 here must match the size passed to TxDocMake below, or all widths would disagree.
    const std::string c = "/usr/bin/python3 " ZINTH_TEXT_SOURCE "/tests/layout_model.py '" +
                          afmPath + "' 50 '" + in + "' '" + out + "'";
    ASSERT_EQ(std::system(c.c_str()), 0);
    std::ifstream expected(out);
    TxAttPool* pool = TxAttMake();
    int lines = 0, tokens = 0;
    for (size_t di = 0; di < docs.size(); ++di) {
        const Doc& d = docs[di];
        std::string word;
        expected >> word;
        ASSERT_EQ(word, "D");
        // Serves only as a template for TxDocMake and is emptied right after; the real settings go
        // into each paragraph's own ruler further down.
        TxRulerRec ruler;
        TxRulerInit(&ruler);
        const float black[4] = {0, 0, 0, 1};
        TxDocRec* doc = TxDocMake(pool, &ruler, "Helvetica", 50, TX_FILL, black, black, black);
        TxRulerEmpty(&ruler);
        doc->extent[3] = d.width;
        for (size_t pi = 0; pi < d.paras.size(); ++pi) {
            const Doc::Para& p = d.paras[pi];
            for (auto [code, kern] : p.tokens) {
                TxTokRec* t = TxCharInsert(doc, code);
                t->userKern = kern;
            }
            // A new document already has one paragraph, so n paragraphs need n - 1 insertions.
            if (pi + 1 < d.paras.size()) TxParaInsert(doc);
        }
        size_t pi = 0;
        for (TxParaRec* para = doc->firstPara; para; para = para->next, ++pi) {
            const Doc::Para& p = d.paras[pi];
            para->ruler.justification = p.just;
            para->ruler.leftMargin = p.left;
            para->ruler.leftIndent = p.indent;
            para->ruler.rightMargin = p.right;
            ChSetValue(para->ruler.leading, p.leading);
            ChSetValue(para->ruler.kern, p.kern);
            ChSetValue(para->ruler.separation, p.separation);
        }
        // Margins, justification and userKern were written as plain fields, which triggers no
        // layout, so the whole document is laid out here before anything is compared.
        TxDocPaginateAll(doc);
        pi = 0;
        for (TxParaRec* para = doc->firstPara; para; para = para->next, ++pi) {
            SCOPED_TRACE("document " + std::to_string(di) + " paragraph " + std::to_string(pi));
            float py;
            expected >> word >> py;
            ASSERT_EQ(word, "P");
            EXPECT_NEAR(para->pos[1], py, Tol(py));
            // The script names tokens by their index within the paragraph, with the end token
            // last, so "ab" has indices 0 to 2.
            std::vector<TxTokRec*> toks;
            for (TxTokRec* t = para->first;; t = t->next) {
                toks.push_back(t);
                if (t == para->end) break;
            }
            for (TxLineRec* l = para->firstLine; l; l = l->next, ++lines) {
                int first, last;
                float x, y, w;
                expected >> word >> first >> last >> x >> y >> w;
                ASSERT_EQ(word, "L");
                // A different break is fatal, since the output would no longer match line for
                // line. Differences in position only add a failure and let the comparison go on.
                ASSERT_EQ(l->first, toks[size_t(first)]) << "line " << lines;
                ASSERT_EQ(l->last, toks[size_t(last)]) << "line " << lines;
                EXPECT_NEAR(l->pos[0], x, Tol(x));
                EXPECT_NEAR(l->pos[1], y, Tol(y));
                EXPECT_NEAR(l->width, w, Tol(w));
            }
            for (TxTokRec* t : toks) {
                float x;
                expected >> word >> x;
                ASSERT_EQ(word, "X");
                EXPECT_NEAR(t->x, x, Tol(x)) << "token " << t->index << " code " << t->code;
                ++tokens;
            }
        }
        TxDocKill(doc);
    }
    TxAttKill(pool);
    // Lower bounds that make the test fail if the generator or the loops ever yield too little to
    // compare.
    EXPECT_GT(lines, 300);
    EXPECT_GT(tokens, 10000);
}

} // namespace
