// Scene file writer and reader and the node-type registry.
#include "coNodeIO.h"

#include "coNode.h"

#include "base/outsidefile.h"
#include "channel/token.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

struct TypeRow {
    std::string keyword;
    CoNodeTypeTest test;
    CoNodeTypeCreate create;
};

// Rows are held by pointer so that their keyword strings stay in place when the vector grows;
// CoNodeIOAddMethod and CoNodeIOKeyword hand out pointers into them. The static inside the
// function exists from the first call on, whatever the order of start-up.
std::vector<std::unique_ptr<TypeRow>>& Registry() {
    static std::vector<std::unique_ptr<TypeRow>> rows;
    return rows;
}

const ChMixRecord flagTable[] = {
    {CO_HIDDEN, "HIDDEN"},
    {CO_SCHEMATIC_HIDDEN, "SCHEMATIC_HIDDEN"},
    {-1, "END_OF_TABLE"},
};

// The order must match the enum below, since the index from ChTokenParse is compared with its
// values: "Child" is entry 3 and K_CHILD is 3. The null pointer ends the table.
const char* const keywords[] = {"Node", "Name",        "Number",     "Child",           "PosX",
                                "PosY", "Flags",       "MotionPath", "ChannelFileName", "Specifics",
                                "End",  "ZeduzazuEnd", nullptr};
enum {
    K_NODE,
    K_NAME,
    K_NUMBER,
    K_CHILD,
    K_POSX,
    K_POSY,
    K_FLAGS,
    K_MOTION,
    K_CHANNEL_FILE,
    K_SPECIFICS,
    K_END,
    K_SCENE_END
};

// The nodes of the branch in writing order: each before its children, every node but the
// start only under its first parent.
std::vector<CoNode*> WritingOrder(CoNode* start) {
    std::vector<CoNode*> order;
    // An explicit stack replaces recursion, so the depth of the scene does not use up the call
    // stack.
    std::vector<CoNode*> stack{start};
    while (!stack.empty()) {
        CoNode* n = stack.back();
        stack.pop_back();
        order.push_back(n);
        // Pushed last to first so that the first child is popped first: for children A, B the
        // stack receives B, then A, and A's branch is written before B.
        for (int i = CoNodeGetNumChildren(n) - 1; i >= 0; --i) {
            CoNode* c = CoNodeGetChild(n, i);
            // A node with several parents is visited from parent 0 only; the other parents refer
            // to it just by number in their Child lines.
            if (CoNodeGetParent(c, 0) == n) stack.push_back(c);
        }
    }
    return order;
}

// The name as it will be written: white space as "_".
std::string WrittenName(const CoNode* node) {
    std::string name = node->name ? node->name : "";
    // The reader takes the name as one word, so "left lamp" is written as "left_lamp". The cast is
    // needed because isspace is undefined for negative char values.
    for (char& c : name)
        if (std::isspace(static_cast<unsigned char>(c))) c = '_';
    return name;
}

} // namespace

// Registering a known keyword again replaces its two functions in place; the row keeps its
// position and the pointer returned earlier stays valid.
const char* CoNodeIOAddMethod(const char* keyword, CoNodeTypeTest test, CoNodeTypeCreate create) {
    if (!keyword) return nullptr;
    for (auto& row : Registry())
        if (row->keyword == keyword) {
            row->test = test;
            row->create = create;
            return row->keyword.c_str();
        }
    Registry().push_back(std::make_unique<TypeRow>(TypeRow{keyword, test, create}));
    return Registry().back()->keyword.c_str();
}

// Groups need no registry row. For other types the first row whose test accepts the node wins, so
// registration order matters if two tests accept the same node. Null means the node cannot be
// saved.
const char* CoNodeIOKeyword(CoNode* node) {
    if (!node) return nullptr;
    if (node->type == CO_GROUP) return "Group";
    for (auto& row : Registry())
        if (row->test && row->test(node)) return row->keyword.c_str();
    return nullptr;
}

FILE* CoNodeSaveOpenFile(const char* path) {
    return path ? std::fopen(path, "w") : nullptr;
}
FILE* CoNodeReadOpenFile(const char* path) {
    return path ? OutsideFileStreamChecked(path, OUTSIDE_LIST_BOUND) : nullptr;
}
void CoNodeCloseFile(FILE* file) {
    if (file) std::fclose(file);
}

void CoNodeSaveHeader(FILE* file) {
    if (!file) return;
    ChSetIndentLevel(0);
    ChPutStringToken(file, "ZeduzazuFileVersion", "1.0");
    time_t now = std::time(nullptr);
    char date[64];
    ctime_r(&now, date);
    // The text from ctime_r already ends in a line break, so two empty lines follow the date.
    // CoNodeReadHeader relies on the date filling exactly one line after the version line.
    std::fprintf(file, "CreationDate %s\n\n", date);
}

int CoNodeSaveFileOne(FILE* file, CoNode* node) {
    if (!file || !node) return 0;
    std::vector<CoNode*> order = WritingOrder(node);
    // Refuse, before writing anything, what the reader would not take back.
    for (CoNode* n : order) {
        const char* keyword = CoNodeIOKeyword(n);
        std::string name = WrittenName(n);
        // The limits are the sizes of the buffers in ReadBlock, terminating zero included, so the
        // longest accepted name has CO_NODE_NAME_SIZE - 1 characters.
        if (!keyword || std::strlen(keyword) >= size_t(CO_NODE_KEYWORD_SIZE) || name.empty() ||
            name.size() >= size_t(CO_NODE_NAME_SIZE))
            return 0;
    }
    CoDatabase* db = node->database;
    // Numbers are positions in the whole database, hence unique but not necessarily consecutive in
    // a saved branch. They must all be set before the first block, as Child lines name nodes
    // written later.
    for (int i = 0; i < CoDatabaseGetSize(db); ++i)
        CoDatabaseGetNode(db, i)->number = i;
    ChSetIndentOffset(0);
    for (CoNode* n : order) {
        ChSetIndentLevel(0);
        ChPutStringToken(file, "Node", CoNodeIOKeyword(n));
        ChSetIndentLevel(1);
        ChPutStringToken(file, "Name", WrittenName(n).c_str());
        ChPutIntToken(file, "Number", n->number);
        for (int i = 0; i < CoNodeGetNumChildren(n); ++i)
            ChPutIntToken(file, "Child", CoNodeGetChild(n, i)->number);
        if (n->methods)
            ChPutStringToken(file, "MotionPath", n->methods->motionPathMode ? "yes" : "no");
        ChPutIntToken(file, "PosX", n->schematicX);
        ChPutIntToken(file, "PosY", n->schematicY);
        ChPutFlagsToken(file, "Flags", int(n->flags), flagTable);
        ChIOIndent(file);
        std::fputs("Specifics\n", file);
        ChIOIndent(file);
        std::fputs("{\n", file);
        ChSetIndentLevel(2);
        CoNodeWrite(n, file);
        ChSetIndentLevel(1);
        ChIOIndent(file);
        std::fputs("}\n", file);
        ChSetIndentLevel(0);
        std::fputs("End\n", file);
    }
    ChSetIndentLevel(0);
    std::fputs("ZeduzazuEnd\n", file);
    // Output is buffered, so a full disk may show only at the flush; ferror also catches failures
    // of the earlier writes.
    return std::fflush(file) != 0 || std::ferror(file) ? 0 : 1;
}

int CoNodeSaveFile(const char* path, CoNode* node) {
    if (!path || !node) return 0;
    // The scene is written beside the target and renamed over it only when complete, so a failed
    // save leaves the existing file as it was. The process id keeps two running programs from
    // sharing a temporary file.
    std::string temp = std::string(path) + ".tmp" + std::to_string(getpid());
    FILE* file = CoNodeSaveOpenFile(temp.c_str());
    if (!file) return 0;
    CoNodeSaveHeader(file);
    int result = CoNodeSaveFileOne(file, node);
    if (std::fflush(file) != 0 || std::ferror(file)) result = 0;
    // Closing can still report a write error, so it is checked before the rename.
    if (std::fclose(file) != 0) result = 0;
    if (result && std::rename(temp.c_str(), path) != 0) result = 0;
    if (!result) std::remove(temp.c_str());
    return result;
}

int CoNodeReadHeader(FILE* file, float* version) {
    if (!file) return 0;
    char word[CH_LINE_SIZE];
    for (;;) {
        // ChGetString also fails on a word too long for the buffer; such a word is skipped and the
        // search goes on.
        if (!ChGetString(file, word, sizeof word)) {
            // The end, or a failed read: a stream in error never reaches its end.
            if (ChTokenAtEnd(file)) return 0;
            continue;
        }
        if (std::strcmp(word, "ZeduzazuFileVersion") == 0) break;
    }
    float v = 0;
    // An unreadable version counts as 0 and the header is still accepted.
    if (!ChGetFloat(file, &v)) v = 0;
    if (version) *version = v;
    ChGetLine(file); // the rest of the version line
    ChGetLine(file); // the creation date
    return 1;
}

namespace {

int cycleLinks = 0; // links of the last read not made: a node its own child, or a cycle

// Child numbers wait here until all blocks are read, because a Child line may name a node whose
// block comes later.
struct Pending {
    CoNode* node;
    std::vector<int> children;
};

// Reads one node block after "Node"; false on failure (the node made so far stays pending).
bool ReadBlock(FILE* file, CoDatabase* db, std::vector<Pending>& pending) {
    char keyword[CO_NODE_KEYWORD_SIZE];
    if (!ChGetString(file, keyword, sizeof keyword)) return false;
    CoNode* node = nullptr;
    if (std::strcmp(keyword, "Group") == 0) {
        // A Group block makes no node: its name, position, flags and children are applied to the
        // root the database already has.
        node = db->root;
    } else {
        for (auto& row : Registry())
            if (row->keyword == keyword) {
                node = row->create ? row->create() : nullptr;
                break;
            }
    }
    if (node && node->database != db) {
        // Another page's kind, made in that page's database: it must not stay there.
        CoNodeDispose(&node);
        return false;
    }
    if (!node) return false;
    pending.push_back({node, {}});
    char word[CO_NODE_NAME_SIZE];
    for (;;) {
        long before = std::ftell(file);
        if (!ChGetString(file, word, sizeof word)) {
            // No movement of the file position means that nothing more can be read; without this
            // test a stream in error would loop forever.
            if (std::feof(file) || std::ftell(file) == before) return false;
            continue; // an overlong word that is no keyword
        }
        int value = 0;
        switch (ChTokenParse(keywords, word)) {
        case K_NAME: {
            char name[CO_NODE_NAME_SIZE];
            if (!ChGetString(file, name, sizeof name)) return false;
            CoNodeSetName(node, name, 0);
            break;
        }
        case K_NUMBER:
            if (!ChGetInt(file, &value)) return false;
            node->number = value;
            break;
        case K_CHILD:
            if (!ChGetInt(file, &value)) return false;
            pending.back().children.push_back(value);
            break;
        case K_POSX:
        case K_POSY:
            if (!ChGetInt(file, &value)) return false;
            (ChTokenParse(keywords, word) == K_POSX ? node->schematicX : node->schematicY) =
                int16_t(value);
            break;
        case K_FLAGS: {
            int flags = 0;
            if (!ChGetFlagsToken(file, nullptr, &flags, flagTable)) return false;
            // Flags are added to those the create function set; the file cannot clear any.
            node->flags |= uint32_t(flags);
            break;
        }
        case K_MOTION: {
            char yes[CO_NODE_KEYWORD_SIZE];
            if (!ChGetString(file, yes, sizeof yes)) return false;
            CoNodeSetMotionPathMode(node, std::strcmp(yes, "yes") == 0);
            break;
        }
        case K_CHANNEL_FILE: {
            char ignored[CH_LINE_SIZE];
            if (!ChGetString(file, ignored, sizeof ignored)) return false;
            break;
        }
        case K_SPECIFICS:
            // For a type without a read function the braces and words of the section pass through
            // the default case one by one.
            if (node->readFunction && !CoNodeRead(node, file)) return false;
            break;
        case K_END:
            return true;
        default:
            break; // "Node", "ZeduzazuEnd" and plain words inside a block
        }
    }
}

} // namespace

int CoNodeReadCycleLinks() {
    return cycleLinks;
}

// Reads in two passes, first the blocks and then the links. Nodes made and links set stay in the
// database even when 0 is returned, so cleaning up is left to the caller.
int CoNodeReadFileOne(FILE* file, CoDatabase* database) {
    cycleLinks = 0;
    if (!file || !database) return 0;
    // The root is reused by Group blocks, so a number left from an earlier save must not pass for
    // one from this file.
    for (int i = 0; i < CoDatabaseGetSize(database); ++i)
        CoDatabaseGetNode(database, i)->number = -1;
    std::vector<Pending> pending;
    int readResult = 0;
    char word[CH_LINE_SIZE];
    for (;;) {
        long before = std::ftell(file);
        if (!ChGetString(file, word, sizeof word)) {
            if (std::feof(file) || std::ftell(file) == before) break;
            continue;
        }
        int k = ChTokenParse(keywords, word);
        if (k == K_SCENE_END) {
            readResult = 1;
            break;
        }
        if (k == K_NODE && !ReadBlock(file, database, pending)) break;
    }
    // Link as far as the numbers allow, whatever the reading gave.
    std::unordered_map<int, CoNode*> byNumber;
    // With duplicate numbers emplace keeps the first: if two blocks say 5, Child 5 means the
    // earlier one.
    for (const Pending& p : pending)
        byNumber.emplace(p.node->number, p.node);
    int linkResult = 1;
    for (const Pending& p : pending) {
        for (int number : p.children) {
            auto it = byNumber.find(number);
            if (it == byNumber.end()) {
                // An unknown number ends all linking, not just this node's; links already made
                // remain.
                linkResult = 0;
                break;
            }
            // A link of a node to itself or one that would close a cycle is not made, and
            // counted for the readers that refuse such a file. (A link already there, as the
            // root's to a node just made, is none of these.)
            CoNode* child = it->second;
            // CoNodeAddChild also gives 0 for an existing link, so CoNodeFindChild tells the cases
            // apart. If A lists B and B lists A, A to B is made, B to A is refused and the count
            // becomes 1. The result stays 1, so callers that mind must ask CoNodeReadCycleLinks.
            if (child == p.node ||
                (!CoNodeAddChild(p.node, child) && CoNodeFindChild(p.node, child) < 0))
                ++cycleLinks;
        }
        if (!linkResult) break;
    }
    return readResult && linkResult;
}

int CoNodeReadFile(const char* path, CoDatabase* database) {
    FILE* file = CoNodeReadOpenFile(path);
    if (!file) return 0;
    float version = 0;
    ChTokenBegin(file);
    // The result can be ignored: without a version word the search runs to the end of the file,
    // and CoNodeReadFileOne then returns 0 for want of "ZeduzazuEnd".
    CoNodeReadHeader(file, &version);
    int result = CoNodeReadFileOne(file, database);
    CoNodeCloseFile(file);
    return result;
}
