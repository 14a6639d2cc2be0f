/*
 * Pins the behaviour of CString, of BSTR and the conversions between UTF-8 and UTF-16, and of the
 * array, list and map classes. Most tests edit one object step by step, so an expectation depends
 * on the edits before it, and adding or moving a step changes the values that follow. Edge cases
 * recur throughout: indexes out of range, null or empty input, and arguments that point into the
 * object being changed. The hook for loading strings is shared by the whole process and is cleared
 * again by the test that sets it.
 */
#include "Platform/Bstr.h"
#include "Platform/CString.h"
#include "Platform/Collections.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// ---- CString ----

struct SliceCase {
    // Printed on failure, since the operation itself has no readable form.
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything and receive
    // the string as a parameter.
    CString (*op)(const CString&);
    const char* expected;
};

TEST(CStringTest, ExtractionClampsOutOfRangeArguments)
{
    // A negative start is moved to 0 without shortening the count, so Mid(-3, 2) on "hello" gives
    // "he". SpanIncluding stops at the first character outside the set, here the 'o', and
    // SpanExcluding at the first one inside it, the first 'l'.
    const SliceCase cases[] = {
        {"Mid(2)", [](const CString& s) { return s.Mid(2); }, "llo"},
        {"Mid(1,3)", [](const CString& s) { return s.Mid(1, 3); }, "ell"},
        {"Mid past end", [](const CString& s) { return s.Mid(9); }, ""},
        {"Mid negative start", [](const CString& s) { return s.Mid(-3, 2); }, "he"},
        {"Mid count too long", [](const CString& s) { return s.Mid(3, 100); }, "lo"},
        {"Mid negative count", [](const CString& s) { return s.Mid(1, -1); }, ""},
        {"Left(2)", [](const CString& s) { return s.Left(2); }, "he"},
        {"Left too long", [](const CString& s) { return s.Left(50); }, "hello"},
        {"Left negative", [](const CString& s) { return s.Left(-1); }, ""},
        {"Right(3)", [](const CString& s) { return s.Right(3); }, "llo"},
        {"Right too long", [](const CString& s) { return s.Right(50); }, "hello"},
        {"SpanIncluding", [](const CString& s) { return s.SpanIncluding("leh"); }, "hell"},
        {"SpanExcluding", [](const CString& s) { return s.SpanExcluding("lo"); }, "he"},
        {"SpanExcluding none", [](const CString& s) { return s.SpanExcluding("xyz"); }, "hello"},
    };
    const CString s("hello");
    for (const auto& c : cases)
        EXPECT_STREQ(c.op(s), c.expected) << c.what;
}

TEST(CStringTest, SearchAnswersMinusOneOutsideTheString)
{
    // The dots sit at indexes 1 and 3, and the length is 5.
    const CString s("a.b.c");
    EXPECT_EQ(s.Find('.'), 1);
    EXPECT_EQ(s.Find('.', 2), 3);
    EXPECT_EQ(s.Find('.', 4), -1);
    EXPECT_EQ(s.Find('.', 99), -1);
    // A negative start finds nothing here. It is not moved to 0 as Mid does.
    EXPECT_EQ(s.Find('.', -1), -1);
    EXPECT_EQ(s.Find("b.c"), 2);
    // An empty pattern matches at the start position itself, even when that equals the length.
    EXPECT_EQ(s.Find("", 5), 5);
    EXPECT_EQ(s.Find("x"), -1);
    EXPECT_EQ(s.ReverseFind('.'), 3);
    // The lowest position in the string wins, not the order of the set: 'b' at 2 comes before 'c'
    // at 4.
    EXPECT_EQ(s.FindOneOf("cb"), 2);
    EXPECT_EQ(s.FindOneOf(""), -1);
    EXPECT_EQ(CString().Find('a'), -1);
}

TEST(CStringTest, EditingInPlace)
{
    CString s("a-b-c");
    // The result is the number of replacements. Inserted text is not searched again, otherwise
    // replacing "-" by "--" would not end.
    EXPECT_EQ(s.Replace("-", "--"), 2);
    EXPECT_STREQ(s, "a--b--c");
    EXPECT_EQ(s.Replace("", "x"), 0);
    EXPECT_EQ(s.Replace('-', '+'), 4);
    EXPECT_EQ(s.Remove('+'), 4);
    EXPECT_STREQ(s, "abc");
    // Insert and Delete return the new length: 3 + 2 = 5 here. An index past the end appends.
    EXPECT_EQ(s.Insert(1, "XY"), 5);
    EXPECT_EQ(s.Insert(99, '!'), 6);
    EXPECT_STREQ(s, "aXYbc!");
    EXPECT_EQ(s.Delete(1, 2), 4);
    // The string is "abc!" at this point, so the count of 50 is cut to the one character left
    // after index 3.
    EXPECT_EQ(s.Delete(3, 50), 3);
    EXPECT_STREQ(s, "abc");
    s.MakeUpper();
    EXPECT_STREQ(s, "ABC");
    // Both calls return the string itself, so the chain edits s and not a copy.
    s.MakeReverse().MakeLower();
    EXPECT_STREQ(s, "cba");
    s.SetAt(10, 'z'); // ignored
    s.SetAt(0, 'z');
    EXPECT_STREQ(s, "zba");
    // Reading at the index equal to the length gives the terminator.
    EXPECT_EQ(s.GetAt(3), '\0');

    // A pattern taken from the string itself.
    CString self("abab");
    // The source pointer refers to the buffer being changed, so Insert must secure the text before
    // moving characters. The result is "ab" + "abab" + "ab".
    self.Insert(2, self.GetString());
    EXPECT_STREQ(self, "ababab" "ab");
}

TEST(CStringTest, Trimming)
{
    CString s(" \t\r\nx y \n");
    // Trimming works in place. The copies keep s intact for the next line, while the third check
    // trims s itself.
    EXPECT_STREQ(CString(s).TrimLeft(), "x y \n");
    EXPECT_STREQ(CString(s).TrimRight(), " \t\r\nx y");
    EXPECT_STREQ(s.Trim(), "x y");
    EXPECT_STREQ(CString("..a..").Trim('.'), "a");
    // The argument is a set of characters, not a substring, so "yx" also strips "xy" from both
    // ends.
    EXPECT_STREQ(CString("xyaxy").Trim("yx"), "a");
    EXPECT_STREQ(CString("....").TrimLeft('.'), "");
    EXPECT_STREQ(CString("....").TrimRight("."), "");
}

TEST(CStringTest, ComparisonBothSidesAndNoCase)
{
    const CString a("abc");
    EXPECT_TRUE(a == "abc");
    EXPECT_TRUE("abc" == a);
    EXPECT_TRUE(a != "abd");
    EXPECT_TRUE(a < "abd");
    EXPECT_TRUE("abd" > a);
    EXPECT_TRUE(a <= CString("abc"));
    // The letter 'a' has a higher code than 'A'. The test expects exactly 1, not just a positive
    // number.
    EXPECT_EQ(a.Compare("ABC"), 1);
    EXPECT_EQ(a.CompareNoCase("ABC"), 0);
    EXPECT_LT(a.CompareNoCase("ABD"), 0);
    EXPECT_GT(CString("b").CompareNoCase("A"), 0);
    // Bytes above 0x7F sort after ASCII.
    EXPECT_GT(CString("\xc3\xa9").Compare("z"), 0);
    // Null sorts before "abc", just as an empty string would.
    EXPECT_EQ(a.Compare(nullptr), 1);
}

TEST(CStringTest, ConcatenationAndAssignment)
{
    // The first operand must be a CString, because two bare literals cannot be added.
    CString s = CString("a") + "b" + 'c' + CString("d");
    EXPECT_STREQ(s, "abcd");
    EXPECT_STREQ("x" + s, "xabcd");
    s += s;
    EXPECT_STREQ(s, "abcdabcd");
    s = s.GetString() + 4; // assigning a tail of itself
    EXPECT_STREQ(s, "abcd");
    // The cast selects the overload for C strings. Null then empties the string.
    s = static_cast<const char*>(nullptr);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_STREQ(CString('-', 3), "---");
    EXPECT_STREQ(CString("abcdef", 3), "abc");
}

TEST(CStringTest, FormatHasNoLengthLimit)
{
    const std::string big(10000, 'q');
    CString s;
    s.Format("[%s|%d]", big.c_str(), 42);
    // The five extra characters are the two brackets, the bar and the digits 42.
    EXPECT_EQ(s.GetLength(), 10000 + 5);
    EXPECT_EQ(s.Right(4), CString("|42]"));

    // Arguments taken from the string being formatted.
    s = "abc";
    // Both arguments point into the buffer of s, so the result has to be complete before the old
    // text is dropped.
    s.Format("%s-%s", s.GetString(), s.GetString());
    EXPECT_STREQ(s, "abc-abc");
    s.AppendFormat("%03d", 7);
    EXPECT_STREQ(s, "abc-abc007");
}

TEST(CStringTest, BufferAccessKeepsTheTerminator)
{
    CString s("old");
    char* buf = s.GetBuffer(16);
    std::strcpy(buf, "new text");
    // Without an argument the new length is taken from the position of the NUL that strcpy wrote.
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 8);
    EXPECT_STREQ(s, "new text");

    // All n bytes written without a NUL: the length stops at the buffer.
    buf = s.GetBuffer(4);
    EXPECT_GE(static_cast<int>(std::strlen(buf)), 4);
    // The string is still 8 characters long although just 4 were requested, so these 8 bytes
    // overwrite the text exactly and leave the terminator behind it alone.
    std::memset(buf, 'z', 8);
    s.ReleaseBuffer();
    EXPECT_STREQ(s, "zzzzzzzz");

    buf = s.GetBufferSetLength(3);
    buf[0] = 'a';
    // The length goes from 3 to 2, which cuts "azz" to "az" and puts a terminator at index 2.
    s.ReleaseBuffer(2);
    EXPECT_STREQ(s, "az");
    EXPECT_EQ(s.GetString()[2], '\0');

    s.ReleaseBuffer(99); // longer than the string: no growth
    EXPECT_EQ(s.GetLength(), 2);
}

bool TestStrings(UINT id, std::string& out)
{
    // An unknown id returns false and leaves out untouched.
    if (id != 2801)
        return false;
    out = "Ethernet %d";
    return true;
}

TEST(CStringTest, LoadStringUsesTheHook)
{
    // Start from a known state: without a hook, loading fails and the string keeps its text.
    platform::SetLoadStringHook(nullptr);
    CString s("kept");
    EXPECT_FALSE(s.LoadString(2801));
    EXPECT_STREQ(s, "kept");

    platform::SetLoadStringHook(&TestStrings);
    EXPECT_TRUE(s.LoadString(2801));
    EXPECT_STREQ(s, "Ethernet %d");
    EXPECT_FALSE(s.LoadString(1));
    // The unsigned id selects the overload that loads its format text through the hook, so
    // "Ethernet %d" becomes "Ethernet 3".
    s.Format(2801u, 3);
    EXPECT_STREQ(s, "Ethernet 3");
    platform::SetLoadStringHook(nullptr);
}

// ---- BSTR and conversions ----

TEST(BstrTest, LengthPrefixAndRoundTrip)
{
    // The literal is split because the 'e' is a hex digit and would otherwise be read as part of
    // the escape before it.
    const CString text("Gr\xc3\xbc\xc3\x9f" "e \xf0\x9f\x98\x80"); // two 2-byte letters and an emoji
    BSTR b = text.AllocSysString();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SysStringLen(b), 8u); // G r u-umlaut sharp-s e blank, then a surrogate pair
    EXPECT_EQ(SysStringByteLen(b), 16u);
    EXPECT_EQ(b[8], u'\0');
    // The emoji is U+1F600. Less 0x10000 that leaves 0xF600, whose upper ten bits, 0x3D, are added
    // to 0xD800.
    EXPECT_EQ(b[6], 0xD83D);
    EXPECT_STREQ(CString(b), text);
    EXPECT_EQ(platform::BstrToUtf8(b), text.Str());

    BSTR copy = SysAllocString(b);
    EXPECT_EQ(SysStringLen(copy), 8u);
    // The call replaces the string behind the pointer, so copy then holds the new allocation and
    // is freed once.
    EXPECT_TRUE(SysReAllocString(&copy, u"x"));
    EXPECT_EQ(SysStringLen(copy), 1u);
    SysFreeString(copy);
    SysFreeString(b);

    // Embedded NULs are kept by the length.
    const char16_t withNul[] = {u'a', 0, u'b'};
    // The length is passed explicitly. A search for the terminator would stop after the 'a'.
    b = SysAllocStringLen(withNul, 3);
    EXPECT_EQ(SysStringLen(b), 3u);
    EXPECT_EQ(b[2], u'b');
    SysFreeString(b);

    // Null is a valid empty BSTR: it has length 0 and may be freed.
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
}

TEST(BstrTest, MalformedUtf8BecomesReplacementCharacters)
{
    // One malformed sequence gives one U+FFFD, even if it spans two or three bytes. After a bad
    // continuation the following character is kept, so the bracket survives.
    const struct {
        const char* in;
        std::u16string out;
    } cases[] = {
        {"a\xff" "b", u"a\uFFFDb"},
        {"\xc3", u"\uFFFD"},            // cut short at the end
        {"\xc3(", u"\uFFFD("},          // bad continuation
        {"\xc0\xaf", u"\uFFFD"},        // overlong
        {"\xed\xa0\x80", u"\uFFFD"},    // a surrogate
        {"\xe2\x82\xac", u"\u20AC"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::Utf8ToUtf16(c.in), c.out) << c.in;
    // A lone surrogate in UTF-16 does not survive as invalid UTF-8.
    EXPECT_EQ(platform::Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xef\xbf\xbd");
}

TEST(BstrTest, Win32ConversionsSizeAndRefuseShortBuffers)
{
    const char* text = "caf\xc3\xa9";
    // A zero buffer size asks for the required size: four letters plus the NUL. The accented
    // letter takes two bytes in UTF-8 but one UTF-16 unit.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0), 5); // with the NUL
    OLECHAR wide[8];
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 8), 5);
    EXPECT_EQ(wide[3], u'\u00e9');
    EXPECT_EQ(wide[4], u'\0');
    // A buffer that is too short gives 0 and not a truncated count. The conversions below read
    // wide again, so it must still hold the whole text.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 4), 0);

    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr), 6);
    char narrow[4];
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow, 4, nullptr, nullptr), 0);
    char enough[6];
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, -1, enough, 6, nullptr, nullptr), 6);
    EXPECT_STREQ(enough, text);
}

// ---- Collections ----

TEST(CollectionsTest, ArrayInsertRemoveAndBadIndexes)
{
    CStringArray a;
    EXPECT_EQ(a.Add("one"), 0);
    EXPECT_EQ(a.Add(CString("three")), 1);
    a.InsertAt(1, "two");
    // The size was 3, so indexes 3 and 4 are filled in and the size becomes 6.
    a.InsertAt(5, "six"); // past the end: filled with empty strings
    ASSERT_EQ(a.GetSize(), 6);
    EXPECT_STREQ(a[1], "two");
    EXPECT_TRUE(a[3].IsEmpty());
    EXPECT_STREQ(a.GetAt(5), "six");
    // The count is cut to the three elements from index 3 on.
    a.RemoveAt(3, 99);
    EXPECT_EQ(a.GetSize(), 3);
    EXPECT_EQ(a.GetUpperBound(), 2);

    EXPECT_TRUE(a.GetAt(7).IsEmpty());
    a.SetAt(-1, "ignored");
    a.RemoveAt(10);
    EXPECT_EQ(a.GetSize(), 3);
    // Unlike GetAt, SetAt and RemoveAt above, ElementAt throws on a bad index.
    EXPECT_THROW(a.ElementAt(3), std::out_of_range);

    // Inserting an element of the array itself.
    a.InsertAt(0, a[2], 2);
    EXPECT_STREQ(a[0], "three");
    EXPECT_STREQ(a[1], "three");
    EXPECT_STREQ(a[2], "one");

    // Appending the array to itself must read just the original five elements, giving 10.
    a.Append(a);
    EXPECT_EQ(a.GetSize(), 10);
    CStringArray b;
    b.Copy(a);
    EXPECT_STREQ(b[9], "three");
    a.RemoveAll();
    EXPECT_EQ(a.GetSize(), 0);
    EXPECT_EQ(b.GetSize(), 10);

    CDWordArray d;
    d.SetSize(3);
    EXPECT_EQ(d[2], 0u);
    // Growing to hold index 5 makes the size 6.
    d.SetAtGrow(5, 7);
    EXPECT_EQ(d.GetSize(), 6);
    EXPECT_EQ(d.GetData()[5], 7u);
}

TEST(CollectionsTest, ListPositionsWalkAndEdit)
{
    CStringList l;
    l.AddTail("b");
    l.AddHead("a");
    // The position stays valid while neighbours are inserted, so it can anchor the next two calls.
    POSITION pd = l.AddTail("d");
    l.InsertBefore(pd, "c");
    l.InsertAfter(pd, "e");
    ASSERT_EQ(l.GetCount(), 5);

    std::string forward;
    for (POSITION p = l.GetHeadPosition(); p;)
        forward += l.GetNext(p).GetString();
    EXPECT_EQ(forward, "abcde");
    std::string backward;
    for (POSITION p = l.GetTailPosition(); p;)
        backward += l.GetPrev(p).GetString();
    EXPECT_EQ(backward, "edcba");

    POSITION pc = l.Find("c");
    ASSERT_NE(pc, nullptr);
    // The search starts after the given position, so the same element is not found twice.
    EXPECT_EQ(l.Find("c", pc), nullptr);
    EXPECT_EQ(l.FindIndex(2), pc);
    EXPECT_EQ(l.FindIndex(5), nullptr);
    l.SetAt(pc, "C");
    // This leaves a, b, C, e. Taking both ends off then leaves b and C.
    l.RemoveAt(pd);
    EXPECT_STREQ(l.RemoveHead(), "a");
    EXPECT_STREQ(l.RemoveTail(), "e");
    EXPECT_STREQ(l.GetHead(), "b");
    EXPECT_STREQ(l.GetTail(), "C");

    // Removing while walking: take the next position first.
    CPtrList ptrs;
    int values[4] = {0, 1, 2, 3};
    for (int& v : values)
        ptrs.AddTail(&v);
    // The values 0 and 2 are removed. The list stores addresses, so the survivor is compared by
    // pointer.
    for (POSITION p = ptrs.GetHeadPosition(); p;) {
        POSITION cur = p;
        if (*static_cast<int*>(ptrs.GetNext(p)) % 2 == 0)
            ptrs.RemoveAt(cur);
    }
    ASSERT_EQ(ptrs.GetCount(), 2);
    EXPECT_EQ(ptrs.GetHead(), &values[1]);

    CStringList copy(l);
    l.RemoveAll();
    EXPECT_TRUE(l.IsEmpty());
    // Removing from an empty list gives an empty string.
    EXPECT_TRUE(l.RemoveHead().IsEmpty());
    EXPECT_EQ(copy.GetCount(), 2);
}

TEST(CollectionsTest, MapLookupSetRemoveAndIterate)
{
    CMapStringToString m;
    m.SetAt("Key", "1");
    m["other"] = "2";
    m.SetAt("Key", "3"); // replaces
    EXPECT_EQ(m.GetCount(), 2);
    CString v;
    EXPECT_TRUE(m.Lookup("Key", v));
    EXPECT_STREQ(v, "3");
    EXPECT_FALSE(m.Lookup("key", v)); // keys keep their case

    std::string seen;
    POSITION p = m.GetStartPosition();
    // GetNextAssoc returns the current pair and moves p on, setting it to null after the last one.
    while (p) {
        CString k, val;
        m.GetNextAssoc(p, k, val);
        seen += std::string(k) + "=" + std::string(val) + ";";
    }
    // The order of iteration is part of the expectation. Replacing the value of "Key" did not move
    // it behind "other".
    EXPECT_EQ(seen, "Key=3;other=2;");

    EXPECT_TRUE(m.RemoveKey("Key"));
    EXPECT_FALSE(m.RemoveKey("Key"));
    EXPECT_EQ(m.GetCount(), 1);

    CMapPtrToPtr pm;
    int a = 0, b = 0;
    pm[&a] = &b;
    void* out = nullptr;
    EXPECT_TRUE(pm.Lookup(&a, out));
    EXPECT_EQ(out, &b);
    // The copy owns its entries, so it still finds the key after the original is emptied.
    CMapPtrToPtr copy(pm);
    pm.RemoveAll();
    EXPECT_TRUE(copy.Lookup(&a, out));
    EXPECT_EQ(pm.GetStartPosition(), nullptr);
}

} // namespace
