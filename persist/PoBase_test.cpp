// Unique ids, reference counts, the class and function registries and the message channels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <thread>

#include "persist/PoBase.h"
#include "persist/PoMessage.h"
#include "persist/PoSearchTree.h"
#include "persist/potest.h"

namespace {

// Checks the rules that stored objects rely on: id ordering and uniqueness, reference counts,
// registry growth and trimming, and message routing. The table test uses a local ClassTable, while
// the library test goes through the registries shared by the process. Tests that replace a message
// handler in this process put the old one back, so later tests see the usual output. Threaded
// tests join their workers before looking at results.
TEST(PbUIdTest, ComparisonAndText) {
    PbUId a(1, 100, 5), b(1, 100, 6), c(int32_t(0x80000000), 200, 0);
    EXPECT_EQ(a.cmp(b), -1);
    EXPECT_EQ(b.cmp(a), 1);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(c < a) << "a host id with the top bit set sorts first";
    EXPECT_EQ(a.cmp(PbUId(1, 100, 5)), 0);
    EXPECT_FALSE(PbUId(0L).isValid());
    EXPECT_TRUE(PbUId().isValid());

    char when[32];
    time_t zero = 0;
    tm local;
    localtime_r(&zero, &local);
    // The expected text is built from local time, as toString does, so the test holds in any time
    // zone.
    std::strftime(when, sizeof when, "%y%m%d%H%M%S", &local);
    EXPECT_EQ(std::string(PbUId(0L).toString()), std::string("0.") + when + ".0");

    // One more than this machine's id cannot match it, so the text must start with the decimal
    // number and not the host name.
    int32_t other = pbHostId() + 1;
    std::string t = PbUId(other, 0, 42).toString();
    EXPECT_EQ(t.substr(0, t.find('.')), std::to_string(other));
    char host[64] = "";
    gethostname(host, sizeof host);
    std::string mine = PbUId().toString();
    EXPECT_EQ(mine.substr(0, mine.find('.')), host);

    c_PbUId plain;
    a.toC(&plain);
    EXPECT_EQ(PbUId(plain), a);
}

TEST(PbUIdTest, IdsMadeTogetherNeverCollide) {
    // Many threads making ids as fast as they can: all distinct, each thread's increasing.
    const int threads = 4, each = 50000;
    // Sized before the threads start and not resized after, so each worker fills its own inner
    // vector without a lock.
    std::vector<std::vector<PbUId>> made(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&made, t] {
            made[t].reserve(each);
            for (int i = 0; i < each; ++i)
                made[t].emplace_back();
        });
    for (auto& w : workers)
        w.join();
    std::vector<PbUId> all;
    for (auto& v : made) {
        // Neighbours in order are enough to prove that the whole sequence of one thread increases.
        for (size_t i = 1; i < v.size(); ++i)
            ASSERT_TRUE(v[i - 1] < v[i]);
        all.insert(all.end(), v.begin(), v.end());
    }
    // Sorting brings equal ids side by side, so adjacent_find catches a collision between any two
    // threads.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    // Ids that run ahead of the clock must carry into the seconds: the one after 5 s and 999999 us
    // is 6 s and 0 us.
    for (const PbUId& id : all)
        ASSERT_LT(id.microseconds(), 1000000);
}

struct Counted : PoBase {
    static int destroyed;
    ~Counted() override { ++destroyed; }
};
int Counted::destroyed = 0;

TEST(PoBaseTest, ReferenceCountsAndIdentity) {
    // Allocated with new because the unref below deletes it.
    auto* o = new Counted();
    EXPECT_EQ(o->nrefs(), 0);
    EXPECT_EQ(o->ref(), 1);
    EXPECT_EQ(o->unrefNoDelete(), 0);
    EXPECT_EQ(Counted::destroyed, 0);
    // unrefNoDelete left the object alive at 0, so it can be taken up again. The next unref
    // reaches 0 and destroys it, and o must not be used after that.
    o->ref();
    EXPECT_EQ(o->unref(), 0);
    EXPECT_EQ(Counted::destroyed, 1);

    PoBase a;
    PoBase b(a);
    EXPECT_NE(a.who(), b.who()) << "a copy is a new persistent object";
    PbUId before = a.who();
    a.stamp();
    EXPECT_NE(a.who(), before);
    EXPECT_FALSE(a.isDirty());
    a.touch();
    EXPECT_TRUE(a.isDirty());
    a.reset();
    EXPECT_FALSE(a.isDirty());
    EXPECT_TRUE(a.isValid());
    EXPECT_FALSE(a.pid().isValid());
    EXPECT_EQ(a.whatIs(), 2);
    EXPECT_TRUE(a.isA(2));
    EXPECT_FALSE(a.isA(3));
}

TEST(PoBaseTest, CountsSharedByThreadsStayExact) {
    PoBase o;
    // This reference keeps the count at 1 or more while the threads run. Without it an unref could
    // reach 0 and delete an object that lives on the stack.
    o.ref();
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&o] {
            for (int i = 0; i < 100000; ++i) {
                o.ref();
                o.unref();
            }
        });
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(o.nrefs(), 1);
    // Gives back the last reference without a delete, since o is a local.
    o.unrefNoDelete();
}

TEST(ClassTableTest, InsertGrowsExactlyAndRemoveTrims) {
    potest::CaptureMessages msgs;
    ClassTable t;
    EXPECT_EQ(t.insert(-1, "x", nullptr, nullptr, -1), 1);
    EXPECT_EQ(t.needs(7), 7) << "an empty table answers the id itself";
    EXPECT_STREQ(t.name(7), "Unknown");
    EXPECT_EQ(msgs.warnings.back(), "Don't know the name of class 7: no registered class");
    // Id 5 needs slots 0 to 5, hence a count and capacity of 6, with 0 to 4 left blank.
    EXPECT_EQ(t.insert(5, "Five", createPoBase, readPoBase, 5), 0);
    EXPECT_EQ(t.count(), 6);
    EXPECT_EQ(t.capacity(), 6);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(t.needs(i), -1);
        EXPECT_EQ(t.entry(i)->name, nullptr);
    }
    t.insert(2, "Two", nullptr, nullptr, 2);
    EXPECT_EQ(t.capacity(), 6) << "no reallocation for a lower id";
    EXPECT_STREQ(t.name(2), "Two");
    // Entry 2 has a name but no create function, and that alone makes create fail.
    EXPECT_EQ(t.create(2), nullptr);
    EXPECT_EQ(msgs.warnings.back(), "Can't create object of class 2: unregistered class");
    EXPECT_EQ(t.needs(99), -1);
    EXPECT_EQ(t.remove(9), 1);
    // Fills the slot below 5, so removing 5 trims a single entry.
    t.insert(4, "Four", nullptr, nullptr, 4);
    EXPECT_EQ(t.remove(5), 0);
    EXPECT_EQ(t.count(), 5) << "the entry below is registered";
    // Blanks 4, then trimming passes the empty 3 and stops at the registered 2, leaving a count of
    // 3.
    EXPECT_EQ(t.remove(4), 0);
    EXPECT_EQ(t.count(), 3) << "down past the empty entry 3";
    PoBase* made = t.create(2);
    EXPECT_EQ(made, nullptr);
}

TEST(ClassTableTest, LibraryRegistrations) {
    poRegisterLibraryClasses();
    const struct {
        int id;
        const char* name;
    } rows[] = {{2, "PoBase"},     {3, "PoReference"}, {4, "PoContainer"},   {9, "PoSearchTree"},
                {10, "PoAvlTree"}, {11, "PoString"},   {13, "PoPointerBase"}};
    for (const auto& r : rows)
        EXPECT_STREQ(poClassName(r.id), r.name);
    EXPECT_STREQ(poFunctionName(0), "poSortByUId");
    EXPECT_STREQ(poFunctionName(1), "poSortByPId");
    potest::CaptureMessages msgs;
    // Class 13 has a name in the rows above but cannot be created by id.
    EXPECT_EQ(poCreate(13), nullptr);
    EXPECT_EQ(msgs.warnings.back(), "Can't create object of class 13: unregistered class");
    PoBase* tree = poCreate(10);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->whatIs(), 10);
    // Nobody holds a reference, so a plain delete is right here.
    delete tree;
    EXPECT_EQ(poFunctionCode(55), nullptr);
    EXPECT_EQ(msgs.errors.back(), "Don't know persistent function 55");
}

TEST(PoMessageTest, ChannelsAndHandlers) {
    testing::internal::CaptureStdout();
    // A null handler silences the channel and makes the call return 0. The setter hands back the
    // previous handler, which is restored below.
    PoMessageHandler old = poSetWarningHandler(nullptr);
    EXPECT_EQ(poWarning("silent %d", 1), 0);
    poSetWarningHandler(old);
    poWarning("loud %d", 2);
    poMessage("plain");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning: loud 2\nplain\n");
    testing::internal::CaptureStderr();
    poError("%s", "bad");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: bad\n");

    // Static, because a lambda that converts to a plain function pointer cannot capture a local.
    static std::string got;
    old = poSetErrorHandler([](const char* t) {
        got = t;
        return 7;
    });
    std::string longText(3000, 'x');
    // The handler's own result comes back through poError.
    EXPECT_EQ(poError("%s", longText.c_str()), 7);
    // Of the 3000 characters, 1023 remain, and the last byte holds the terminator.
    EXPECT_EQ(got.size(), 1023u) << "cut to its 1024-byte text";
    poSetErrorHandler(old);
}

TEST(PoMessageDeathTest, FatalEndsWithStatus255EvenWhenItsHandlerReturns) {
    EXPECT_EXIT(poFatal("gone %d", 3), testing::ExitedWithCode(255), "Fatal: gone 3");
    // The statement runs in a child process, so the handler set there does not reach other tests.
    // The empty pattern accepts whatever is on stderr; the exit status is what counts.
    EXPECT_EXIT(
        {
            poSetFatalHandler([](const char*) { return 0; });
            poFatal("quiet");
        },
        testing::ExitedWithCode(255), "");
}

} // namespace
