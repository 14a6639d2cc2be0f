// A password edit leaves no copy of its text in memory it gives back: every block the program frees
// is searched for the text while the edit is typed into, set and destroyed.
#include "WindowTest.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

namespace {

std::atomic<const char*> g_sought{nullptr};
std::atomic<int> g_found{0};

void Inspect(void* block)
{
    const char* sought = g_sought.load();
    if (!block || !sought)
        return;
    const size_t size = ::malloc_usable_size(block);
    if (::memmem(block, size, sought, std::strlen(sought)))
        ++g_found;
}

}  // namespace

void* operator new(size_t size)
{
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size)
{
    return operator new(size);
}
void operator delete(void* p) noexcept
{
    Inspect(p);
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    operator delete(p);
}
void operator delete(void* p, size_t) noexcept
{
    operator delete(p);
}
void operator delete[](void* p, size_t) noexcept
{
    operator delete(p);
}

namespace {

class PasswordTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "Login", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, nullptr, nullptr));
        user.SetRoot(&parent);
    }
    void TearDown() override
    {
        g_sought = nullptr;
        parent.DestroyWindow();
        WindowTest::TearDown();
    }
    // Freed blocks that held the text while the action ran.
    int FreedHolding(const char* text, const std::function<void()>& action)
    {
        g_found = 0;
        g_sought = text;
        action();
        g_sought = nullptr;
        return g_found.load();
    }

    CWnd parent;
    window::ScriptedUser user;
};

TEST_F(PasswordTest, APasswordEditWipesWhatItLetsGoOf)
{
    CEdit secret, plain;
    ASSERT_TRUE(secret.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL, CRect(5, 5, 200, 25), &parent, 10));
    ASSERT_TRUE(plain.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, CRect(5, 30, 200, 50), &parent, 11));
    // Typed, the text outgrows its buffer twice; edited in the middle; replaced; destroyed.
    const std::string typed = "correct-horse-battery-staple-and-more";
    const std::string replaced = "another-long-secret-of-the-router";
    EXPECT_EQ(FreedHolding("horse-battery", [&] { EXPECT_TRUE(user.Type(10, typed)); }), 0);
    EXPECT_EQ(secret.GetWindowTextLength(), static_cast<int>(typed.size()));
    EXPECT_EQ(FreedHolding("horse-battery", [&] {
                  secret.SetSel(7, 8);
                  user.TypeText("_");
                  secret.SetWindowText(replaced.c_str());
              }),
              0);
    EXPECT_EQ(secret.GetWindowTextLength(), static_cast<int>(replaced.size()));
    EXPECT_EQ(FreedHolding("long-secret-of", [&] { secret.DestroyWindow(); }), 0);
    // The same in a plain edit leaves copies behind: what the search finds.
    EXPECT_GT(FreedHolding("horse-battery", [&] {
                  EXPECT_TRUE(user.Type(11, typed));
                  plain.SetWindowText("x");
              }),
              0);
}

}  // namespace
