// The interpreter pool and the object model: stacks, dictionaries, arrays, comparison,
// execution and the messages of the misuses.
#include "fonts/fonttest.h"
#include "fonts/t1object.h"
#include "fonts/t1pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Each test gets a fresh interpreter, whose pool every object below comes from.
class T1Objects : public ::testing::Test {
protected:
    FontInterpreter in;
};

TEST(T1Pool, NeverReusesMemoryAndKeepsHandedInBlocks) {
    AllocPool pool;
    void* a = pool.Alloc(24);
    void* b = pool.Alloc(24);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    pool.DeAlloc(static_cast<char*>(a));
    void* c = pool.Alloc(24);
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
    // A large request has a block of its own; alignment holds for any object.
    void* big = pool.Alloc(100000);
    ASSERT_TRUE(big);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(big) % alignof(std::max_align_t), 0u);
    // A block with memory handed in is never freed by the pool (LeakSanitizer and AddressSanitizer
    // would see a free of stack memory).
    char mine[64];
    MemBlock* handed = new MemBlock(sizeof mine, mine);
    EXPECT_EQ(handed->GetOwnership(), 2);
    pool.Adopt(handed);
    EXPECT_EQ(pool.Last(), handed);
}

TEST(T1Pool, EmptyPoolAndTheCap) {
    { AllocPool empty; }
    AllocPool small(4096);
    testing::internal::CaptureStdout();
    EXPECT_NE(small.Alloc(1000), nullptr);
    EXPECT_EQ(small.Alloc(5000), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Font interpreter: Memory allocation error\n");
}

TEST(T1Pool, ObjectsFromAFullPoolAreNone) {
    FontInterpreter tight(64 * 1024);
    ASSERT_FALSE(tight.ok); // the system dictionary alone does not fit
    testing::internal::CaptureStdout();
    EXPECT_EQ(new Int(1), nullptr);
    testing::internal::GetCapturedStdout();
}

TEST_F(T1Objects, StacksPopIndexAndPutAt) {
    BasicStack s(0);
    EXPECT_EQ(s.Pop(), nullptr);
    EXPECT_EQ(s.count, 0);
    Int* one = new Int(1);
    Int* two = new Int(2);
    s.Push(one);
    s.Push(two);
    EXPECT_EQ(s.capacity, 2); // grows by one slot
    s.Exch();
    EXPECT_EQ(s[1], one);
    // Index with n equal to the number of remaining elements: range message, nothing pushed.
    s.Push(new Int(2));
    testing::internal::CaptureStderr();
    s.Index();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error : Index() rangecheck\n");
    EXPECT_EQ(s.count, 2);
    s.Push(new Int(1));
    s.Index();
    EXPECT_EQ(s.TopElement(), two);
    testing::internal::CaptureStdout();
    s.PutAt(7, one);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error : < rangecheck > index = 7 in BasicStack::PutAt\n");
    testing::internal::CaptureStderr();
    s.Put(one);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "should not be here\n");
    // Dup and Index on an empty stack read nothing outside it.
    BasicStack e(0);
    e.Dup();
    EXPECT_EQ(e.TopElement(), nullptr);
    testing::internal::CaptureStderr();
    BasicStack f(0);
    f.Index();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(f.count, 0);
}

TEST_F(T1Objects, DictionariesGrowReplaceInPlaceAndRenameValues) {
    Dictionary d(0);
    for (int i = 0; i < 50; ++i)
        d.Put(new Name(("k" + std::to_string(i)).c_str()), new Int(i));
    EXPECT_EQ(d.count, 50);
    EXPECT_EQ(d.findElement("k49")->getIValue(), 49);
    d.Put(new Name("k3"), new Int(300));
    EXPECT_EQ(d.count, 50);
    EXPECT_EQ(d[3]->getIValue(), 300); // kept its place
    // Storing the same object under a second key renames it: found under the second name only.
    Dictionary other(0);
    Int* v = new Int(7);
    d.Put(new Name("first"), v);
    other.Put(new Name("second"), v);
    EXPECT_EQ(d.findElement("first"), nullptr);
    EXPECT_EQ(d.findElement("second"), v);
    EXPECT_EQ(other.findElement("second"), v);
    // Keys other than names store nothing.
    d.Put(new Int(1), new Int(2));
    EXPECT_EQ(d.count, 51);
    EXPECT_EQ(d.Get(new Int(1)), nullptr);
}

// The first element of that name, as the linear search by name finds it.
BasicAdobeObject* FirstNamed(const Dictionary& d, const std::string& name) {
    for (int i = 0; i < d.count; ++i)
        if (d[i] && d[i]->name && name == d[i]->name) return d[i];
    return nullptr;
}

TEST_F(T1Objects, LargeDictionariesAnswerAsTheLinearSearchDoes) {
    // Past a few dozen elements a dictionary keeps an index; whatever happens to its elements,
    // every name must be found where the linear search finds it.
    Dictionary d(0), other(0);
    std::vector<Int*> values;
    auto key = [](int i) { return "g" + std::to_string(i); };
    auto check = [&](const char* after) {
        for (int i = 0; i < 400; ++i)
            ASSERT_EQ(d.findElement(key(i).c_str()), FirstNamed(d, key(i)))
                << key(i) << " after " << after;
    };
    for (int i = 0; i < 300; ++i) {
        values.push_back(new Int(i));
        d.Put(new Name(key(i).c_str()), values.back());
    }
    check("300 puts");
    d.Put(new Name("g7"), new Int(-7)); // replaced in place
    EXPECT_EQ(d.count, 300);
    EXPECT_EQ(d[7]->getIValue(), -7);
    check("a replacement");
    other.Put(new Name("g350"), values[10]); // renamed here too: g10 is gone, g350 is at 10
    check("a rename elsewhere");
    EXPECT_EQ(d.findElement("g350"), values[10]);
    d.Put(new Name("g350"), new Int(350)); // replaces the renamed element in place
    EXPECT_EQ(d[10]->getIValue(), 350);
    other.Put(new Name("g20"), values[30]); // two elements named g20: the first one wins
    check("a duplicate name");
    EXPECT_EQ(d.findElement("g20"), values[20]);
    d.PutAt(20, new Int(0, "g399"));
    check("PutAt");
    d.Pop();
    d.Push(new Int(0, "g398")); // a push other than by Put, after a pop
    check("a pop and a push");
    d.Clear();
    for (int i = 0; i < 300; ++i)
        d.Push(new Int(i, key(299 - i).c_str()));
    check("clear and pushes");
    for (int i = 300; i < 400; ++i)
        d.Put(new Name(key(i).c_str()), new Int(i));
    check("more puts");
    EXPECT_EQ(d.count, 400);
}

TEST_F(T1Objects, ArraysPutGetAndNumbers) {
    Array a(10);
    Int* x = new Int(42);
    a.Put(new Int(5), x);
    EXPECT_EQ(a.count, 6);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a[i], nullptr);
    EXPECT_EQ(a.Get(new Int(7)), nullptr);
    EXPECT_EQ(a.Get(new Int(5)), x);
    a.Put(new Int(10), x); // outside the capacity: nothing
    EXPECT_EQ(a.count, 6);

    Array m(0);
    const float values[] = {0.001f, 0, 0, 0.001f, 0, 0};
    for (float v : values)
        if (v == 0)
            m.Put(new Int(0));
        else
            m.Put(new Real(v));
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(m.Get(i), values[i]) << i;
    EXPECT_EQ(m.Get(6), 0.0f);
    EXPECT_EQ(m.Get(-1), 0.0f);
}

TEST_F(T1Objects, Comparisons) {
    struct Case {
        BasicAdobeObject* a;
        BasicAdobeObject* b;
        int equal;
    } cases[] = {
        {new Int(3), new Int(3), 1},         {new Int(3), new Int(4), 0},
        {new Int(3), new Real(3), 0},        {new Real(3), new Int(3), 0},
        {new Real(2.5f), new Real(2.5f), 1}, {new Bool(1), new Bool(1), 1},
        {new Bool(1), new Bool(0), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(*c.a == *c.b, c.equal);
        EXPECT_EQ(*c.a != *c.b, !c.equal);
    }
    Dictionary d1(0), d2(0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(d1 == d2, 0);
    EXPECT_EQ(d1 != d2, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " == Not implemented yet\n != Not implemented yet\n");
}

TEST_F(T1Objects, StringsGrowAndIndex) {
    AString s(2);
    EXPECT_EQ(s.size, 2);
    EXPECT_EQ(s.length, 0);
    s.Put("abc");
    EXPECT_EQ(s.length, 3);
    EXPECT_EQ(s.size, 3);
    EXPECT_STREQ(s.bytes, "abc");
    s.Put("\0x", 2);
    EXPECT_EQ(s.length, 5);
    EXPECT_EQ(s.Get(1), 'b');
    EXPECT_EQ(s.Get(99), 0);
    BasicAdobeObject* t = s.Get(new Int(2));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->type, T1_STRINGTOKEN);
    EXPECT_STREQ(t->name, "c");
}

TEST_F(T1Objects, StringsBuiltByteByByteTakeLinearPool) {
    // A long literal or hexadecimal string in a font program is built one byte at a time; copying
    // it into a fresh one-byte-longer buffer each time would take some 20 GB of pool for 200,000
    // bytes, far past the cap.
    AString s(0);
    const size_t before = in.PoolBytes();
    for (int i = 0; i < 200000; ++i)
        ASSERT_EQ(s.Put(char('a' + i % 26)), 1) << i;
    EXPECT_LT(in.PoolBytes() - before, size_t(1) << 20);
    EXPECT_EQ(s.size, 200000);
    EXPECT_EQ(s.length, 200000);
    EXPECT_EQ(s.Get(199999), 'a' + 199999 % 26);
    EXPECT_EQ(s.Get(200000), 0);
    EXPECT_EQ(s.bytes[200000], '\0');
}

TEST_F(T1Objects, ExecutionRunsNestedProceduresAndStopsAtArrays) {
    Procedure inner(0), outer(0);
    inner.Put(new Int(2));
    outer.Put(new Int(1));
    outer.Put(&inner);
    outer.Put(new Int(3));
    const int before = in.operandStack->count;
    EXPECT_EQ(outer.Execute(&in), 1);
    ASSERT_EQ(in.operandStack->count, before + 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ((*in.operandStack)[before + i]->getIValue(), i + 1);

    Array a(0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(a.Execute(&in), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " Not implemented yet\n");
    Dictionary d(0);
    d.Put(new Name("vec"), &a);
    testing::internal::CaptureStdout();
    Procedure p(0);
    p.Put(&a);
    p.Put(new Int(9));
    EXPECT_EQ(p.Execute(&in), 0); // stops the program; what follows does not run
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "vec Not implemented yet\n");
}

TEST_F(T1Objects, PrintDumps) {
    Int i(5, "five");
    testing::internal::CaptureStdout();
    i.print(2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "  {\n      name       : five\n      type       : 1\n      access type: 0\n"
              "      value     : 5\n  }\n");
    Array a(2);
    a.Put(new Mark("Mark"));
    a.Put(nullptr);
    a.count = 2;
    testing::internal::CaptureStdout();
    a.print(0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("num element: 2\n    stack size : 2\n"), std::string::npos) << out;
    EXPECT_NE(out.find("value     : NULL"), std::string::npos) << out;
    EXPECT_NE(out.find("error _stack[1] = NULL\n"), std::string::npos) << out;
}

} // namespace
