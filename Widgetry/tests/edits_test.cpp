// The IP field (octets, caret movement, focus notifications, read-only and disabled looks), the
// IPX network number edit and the phone number edit.
#include "Widgetry/FrameMessages.h"
#include "Widgetry/IPEditControl.h"
#include "Widgetry/IPXEdit.h"
#include "Widgetry/PhoneEdit.h"
#include "WidgetryTest.h"

namespace {

// The fields' dialog: records what its controls tell it.
class FieldsDialog : public CDialog {
public:
    std::vector<std::string> heard;
    bool record = true;

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        const UINT code = HIWORD(wParam), id = LOWORD(wParam);
        if (record && (id == 1101 || id == 1103)) {
            const char* name = code == EN_SETFOCUS ? "setfocus" : code == EN_KILLFOCUS ? "killfocus"
                               : code == EN_CHANGE ? "change"
                                                   : "other";
            heard.push_back(std::to_string(id) + " " + name);
        }
        return CDialog::OnCommand(wParam, lParam);
    }

    // Answers WM_IPEDIT_OUT_OF_RANGE and WM_FIELD_REFUSED (as a page does) when true.
    bool answerRange = false;

protected:
    afx_msg LRESULT OnFocusLeft(WPARAM wParam, LPARAM)
    {
        if (record)
            heard.push_back(std::to_string(wParam) + " left");
        return 0;
    }
    afx_msg LRESULT OnOutOfRange(WPARAM wParam, LPARAM lParam)
    {
        heard.push_back(std::to_string(wParam) + " range " + std::to_string(lParam));
        return answerRange ? 1 : 0;
    }
    afx_msg LRESULT OnRefused(WPARAM wParam, LPARAM lParam)
    {
        heard.push_back(std::to_string(wParam) + " refused " + std::to_string(lParam));
        return answerRange ? 1 : 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(FieldsDialog, CDialog)
    ON_MESSAGE(WM_IPEDIT_FOCUS_LEFT, OnFocusLeft)
    ON_MESSAGE(WM_IPEDIT_OUT_OF_RANGE, OnOutOfRange)
    ON_MESSAGE(WM_FIELD_REFUSED, OnRefused)
END_MESSAGE_MAP()

class CheckingField : public CIPEditControl {
public:
    using CIPEditControl::CheckOct;
};

class EditsTest : public widgetry_test::WidgetryTest {
protected:
    void SetUp() override
    {
        WidgetryTest::SetUp();
        ASSERT_TRUE(CreatePage(dialog, 3002, nullptr));
        dialog.ShowWindow(SW_SHOW);
        ASSERT_TRUE(ip.Create(CRect(), &dialog, 1101, FALSE, FALSE));
        ASSERT_TRUE(mask.Create(CRect(), &dialog, 1103, FALSE, TRUE));
        user.SetRoot(&dialog);
        Pump();
        dialog.heard.clear();
    }
    void TearDown() override
    {
        dialog.DestroyWindow();
        WidgetryTest::TearDown();
    }
    // The octet with the focus (1 to 4, 0 when none of the field's) and the caret there.
    std::pair<int, int> Caret(CIPEditControl& field)
    {
        for (int n = 0; n < 4; ++n) {
            if (::GetFocus() == field.Octet(n).m_hWnd) {
                int start = 0, end = 0;
                field.Octet(n).GetSel(start, end);
                return {n + 1, end};
            }
        }
        return {0, -1};
    }
    std::vector<std::string> Octets(CIPEditControl& field)
    {
        std::vector<std::string> out;
        for (int n = 0; n < 4; ++n) {
            CString text;
            field.Octet(n).GetWindowText(text);
            out.push_back(text.Str());
        }
        return out;
    }

    // What was typed (since the parent's records were cleared) left the field showing shown.
    // Refused: the parent heard a refusal, and no change after the last one. Else no refusal
    // stands: none was heard, or the field changed after the last (a run refused in words while it
    // could not be an address yet, then laid from the first octet), which took its words away.
    void ExpectShownOrRefused(const std::string& shown, bool refused)
    {
        const auto refusal = std::find_if(dialog.heard.rbegin(), dialog.heard.rend(), [](const std::string& h) {
            return h.find(" range ") != std::string::npos || h.find(" refused ") != std::string::npos;
        });
        const bool changedAfter = std::find(dialog.heard.rbegin(), refusal, "1101 change") != refusal;
        EXPECT_EQ(ip.GetIP().Str(), shown);
        if (!refused) {
            EXPECT_TRUE(refusal == dialog.heard.rend() || changedAfter) << *refusal;
        } else {
            ASSERT_TRUE(refusal != dialog.heard.rend()) << ip.GetIP();
            EXPECT_FALSE(changedAfter) << "changed after it was refused: " << ip.GetIP();
        }
    }

    FieldsDialog dialog;
    CIPEditControl ip;
    CIPEditControl mask;
    window::ScriptedUser user;
};

TEST_F(EditsTest, TheFieldTakesThePlaceholdersPlaceAndTabOrder)
{
    EXPECT_EQ(dialog.GetDlgItem(1101), &ip);
    CRect r;
    ip.GetWindowRect(&r);
    EXPECT_EQ(r.Width(), 15 * 7 + 8);
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(ip.Octet(n).GetDlgCtrlID(), 254 + n);
    EXPECT_EQ(ip.DotPosition(0).x, 4 + 21);
    EXPECT_EQ(ip.DotPosition(2).x, 4 + 2 * 28 + 21);
    EXPECT_EQ(::GetNextDlgTabItem(dialog.m_hWnd, dialog.GetDlgItem(1100)->m_hWnd, FALSE), ip.m_hWnd);
    EXPECT_EQ(::GetNextDlgTabItem(dialog.m_hWnd, ip.m_hWnd, FALSE), dialog.GetDlgItem(1102)->m_hWnd);
    CIPEditControl missing;
    EXPECT_FALSE(missing.Create(CRect(), &dialog, 4242, FALSE, FALSE));
    // The painted dots.
    ip.Invalidate();
    Pump();
    int dots = 0;
    for (const window::DrawOp& op : window::LastPaint(ip.m_hWnd))
        dots += op.kind == window::DrawKind::Text && op.text == ".";
    EXPECT_EQ(dots, 3);
}

TEST_F(EditsTest, TypingMovesOnAfterThreeDigitsOrADot)
{
    EXPECT_EQ(ip.GetIP(), "");
    user.Type(1101, "192");
    EXPECT_EQ(Caret(ip), (std::pair<int, int>{2, 0}));
    user.TypeText(".");  // an empty octet: nothing
    EXPECT_EQ(Caret(ip), (std::pair<int, int>{2, 0}));
    user.TypeText("168.1 254");
    EXPECT_EQ(Octets(ip), (std::vector<std::string>{"192", "168", "1", "254"}));
    EXPECT_EQ(Caret(ip), (std::pair<int, int>{4, 3}));  // the last octet moves nowhere
    EXPECT_EQ(ip.GetIP(), "192.168.1.254");
    EXPECT_TRUE(backend->beeps.empty());

    ip.SetIP("10");
    EXPECT_EQ(ip.GetIP(), "10...");
}

// A refusal stands: the parent hears it, the field goes back to what it held before the typing,
// and nothing more of what is typed is taken until the user puts the caret somewhere (a click, a
// key).
TEST_F(EditsTest, ADigitThatMakesAnOctetLargerThan255IsRefusedAndTold)
{
    // The parent hears the field's id and the number; one that does not answer leaves the beep
    // to the field.
    ip.SetIP("1.2.3.4");
    user.Type(1101, "10.30");
    EXPECT_EQ(Octets(ip), (std::vector<std::string>{"10", "30", "3", "4"}));
    dialog.heard.clear();
    user.TypeText("0");
    EXPECT_EQ(Octets(ip), (std::vector<std::string>{"1", "2", "3", "4"}));
    ASSERT_FALSE(dialog.heard.empty());
    EXPECT_EQ(dialog.heard.back(), "1101 range 300");
    EXPECT_EQ(backend->beeps, (std::vector<UINT>{MB_ICONEXCLAMATION}));
    dialog.heard.clear();
    user.TypeText(".5");
    EXPECT_EQ(ip.GetIP(), "1.2.3.4");
    EXPECT_EQ(backend->beeps.size(), 3u);
    EXPECT_EQ(std::count(dialog.heard.begin(), dialog.heard.end(), "1101 change"), 0);
    // A digit replacing a selection is judged by what it leaves: over the second octet's "2"
    // selected, 25 is taken and 259 is not, there nor from the first octet.
    ASSERT_TRUE(user.Click(&ip.Octet(1)));
    ip.Octet(1).SetSel(0, 1);
    user.TypeText("25");
    EXPECT_EQ(Octets(ip)[1], "25");
    dialog.answerRange = true;
    dialog.heard.clear();
    user.TypeText("9");
    ASSERT_FALSE(dialog.heard.empty());
    EXPECT_EQ(dialog.heard.back(), "1101 range 259");
    EXPECT_EQ(ip.GetIP(), "1.2.3.4");
    EXPECT_EQ(backend->beeps.size(), 3u);
    // The caret put somewhere, the field takes what is typed again.
    ASSERT_TRUE(user.Click(&ip.Octet(3)));
    ip.Octet(3).SetSel(0, -1);
    user.TypeText("1");
    EXPECT_EQ(ip.GetIP(), "1.2.3.1");
}

// After a refusal that left the field as it was, a program setting the field (each octet emptied,
// as the console's set does, though it was empty already) begins a new run: what is typed next is
// taken.
TEST_F(EditsTest, TheFieldSetAfterARefusalTakesWhatIsTypedNext)
{
    user.Type(1101, "10.1.1.300");
    EXPECT_EQ(ip.GetIP(), "");
    for (int n = 3; n >= 0; --n) {
        ip.Octet(n).SetFocus();
        ip.Octet(n).SetSel(0, -1);
        ip.Octet(n).ReplaceSel("");
    }
    user.TypeText("127.0.0.1");
    EXPECT_EQ(ip.GetIP(), "127.0.0.1");
}

TEST_F(EditsTest, TypingAWholeAddressOverAFilledFieldReplacesIt)
{
    const struct {
        bool isMask;
        const char* before;
        const char* typed;
        const char* after;
    } cases[] = {
        {false, "200.2.2.0", "200.2.2.20", "200.2.2.20"},
        {false, "200.1.1.2", "10.0.0.1", "10.0.0.1"},
        {false, "10.1", "2.3", "10.1.2.3"},  // a field partly filled: on from its first empty octet
        {true, "255.255.255.0", "255.255.255.0", "255.255.255.0"},
        {true, "255.255.0.0", "255.255.255.0", "255.255.255.0"},
        {true, "255.255", "255.0", "255.255.255.0"},  // a mask partly filled: from its first zero
    };
    for (const auto& c : cases) {
        CIPEditControl& field = c.isMask ? mask : ip;
        field.SetIP(c.before);
        // Entered from the control before it, with Tab.
        user.Focus(c.isMask ? 1102 : 1100);
        user.PressKey(VK_TAB);
        user.TypeText(c.typed);
        EXPECT_EQ(field.GetIP(), c.after) << c.before << " typed over with " << c.typed;
        // Left and entered again backwards: the whole address typed again replaces it again.
        user.PressKey(VK_TAB);
        user.PressKey(VK_TAB, MK_SHIFT);
        user.TypeText(c.after);
        EXPECT_EQ(field.GetIP(), c.after) << c.before << " typed over twice";
    }
}

// Every way into the field by every fill, by what is typed: the field ends as typed (with no
// refusal standing), or refuses visibly (its parent hears it) and changes no more after that; never
// another address in silence.
TEST_F(EditsTest, AnAddressTypedOrPastedAnyWayIntoAnyFillEndsAsTypedOrIsRefused)
{
    const char* ways[] = {"Tab", "click 1", "click 2", "click 3", "click 4", "double click 2", "double click 4",
                          "select all", "Home", "End", "Delete", "Backspace", "paste"};
    const char* fills[] = {"", "200", "200.2.2.", "192.168.1.", "10.1.1.1"};
    const struct {
        const char* what;
        const char* typed;  // '\b': Backspace
        const char* after;   // null: refused
        const char* pasted;  // the same pasted; null: refused
    } shapes[] = {
        {"a whole address", "200.2.2.20", "200.2.2.20", "200.2.2.20"},
        {"digits without dots", "192168001020", "192.168.001.020", nullptr},
        {"an octet above 255", "200.2.2.300", nullptr, nullptr},
        {"a fifth octet", "1.2.3.4.5", nullptr, nullptr},
        {"a letter", "10.0.0.1O", nullptr, nullptr},
        {"a letter first", "1O.0.0.1", nullptr, nullptr},
        {"three octets", "200.2.2", nullptr, nullptr},  // pasted only: typed, it edits the octets it reaches
        {"Backspace on the way", "200.2.2.21\b0", "200.2.2.20", nullptr},  // typed only
    };
    for (const char* way : ways) {
        const std::string w = way;
        const bool paste = w == "paste";
        for (const char* fill : fills) {
            for (const auto& shape : shapes) {
                const std::string what = shape.what;
                if ((what == "three octets" && !paste) || (paste && std::string(shape.typed).find('\b') != std::string::npos))
                    continue;
                SCOPED_TRACE(w + ", \"" + fill + "\", " + what);
                ip.SetIP(fill);
                // Into the field.
                if (w.rfind("click", 0) == 0) {
                    ASSERT_TRUE(user.Click(&ip.Octet(w.back() - '1')));
                } else if (w.rfind("double click", 0) == 0) {
                    ASSERT_TRUE(user.DoubleClick(&ip.Octet(w.back() - '1')));
                } else if (w == "select all") {
                    ASSERT_TRUE(user.Click(&ip.Octet(1)));
                    user.PressKey('A', MK_CONTROL);
                } else {
                    user.Focus(1100);
                    user.PressKey(VK_TAB);
                    if (w == "Backspace")
                        user.PressKey(VK_END);
                    if (w == "Home" || w == "End" || w == "Delete" || w == "Backspace")
                        user.PressKey(w == "Home" ? VK_HOME : w == "End" ? VK_END : w == "Delete" ? VK_DELETE : VK_BACK);
                }
                ASSERT_NE(Caret(ip).first, 0);
                dialog.heard.clear();
                if (paste) {
                    user.Paste(shape.typed);
                } else {
                    for (const char* c = shape.typed; *c; ++c) {
                        if (*c == '\b')
                            user.PressKey(VK_BACK);
                        else
                            user.TypeText(std::string(1, *c));
                    }
                }
                user.PressKey(VK_TAB);  // left: what the page reads
                const auto refusal = std::find_if(dialog.heard.rbegin(), dialog.heard.rend(), [](const std::string& h) {
                    return h.find(" range ") != std::string::npos || h.find(" refused ") != std::string::npos;
                });
                if (const char* after = paste ? shape.pasted : shape.after) {
                    // no refusal stands: a key into a full octet refused in words is taken back
                    // once the run is laid from the first octet
                    EXPECT_EQ(ip.GetIP(), after);
                    EXPECT_TRUE(refusal == dialog.heard.rend() ||
                                std::find(dialog.heard.rbegin(), refusal, "1101 change") != refusal)
                        << *refusal;
                } else {
                    ASSERT_TRUE(refusal != dialog.heard.rend()) << ip.GetIP();
                    EXPECT_TRUE(std::find(dialog.heard.rbegin(), refusal, "1101 change") == refusal)
                        << "changed after it was refused: " << ip.GetIP();
                }
            }
        }
    }
    // A mask typed over one the field holds, however it was entered.
    for (const char* way : {"click 3", "double click 4", "End"}) {
        for (const char* typed : {"255.255.255.0", "255255255000"}) {
            const std::string w = way;
            SCOPED_TRACE(w + ", a mask, " + typed);
            mask.SetIP("255.255.0.0");
            if (w == "End") {
                user.Focus(1102);
                user.PressKey(VK_TAB);
                user.PressKey(VK_END);
            } else if (w.rfind("click", 0) == 0) {
                user.Click(&mask.Octet(w.back() - '1'));
            } else {
                user.DoubleClick(&mask.Octet(w.back() - '1'));
            }
            user.TypeText(typed);
            EXPECT_EQ(mask.GetIP(), typed[3] == '.' ? "255.255.255.0" : "255.255.255.000");
        }
    }
}

// Typed after a click on either side of (or inside) the first octet, Home or End: a run that makes
// a whole address from the first octet ends as that address, wherever the caret started; a run
// refused anywhere on the way (a fifth octet, an octet above 255, a letter) leaves the field as it
// was before the run, with its words, and nothing typed after it changes the field.
TEST_F(EditsTest, AnAddressTypedAfterAClickOrHomeInTheFirstOctetEndsAsTypedOrLeavesTheFieldAsItWas)
{
    const char* fills[] = {"1.1.1.1", "10.1.1.1", "192.168.1.25"};
    const char* ways[] = {"left 1", "inside 1", "right 1", "Home", "End"};
    const struct {
        const char* typed;
        const char* shown;  // null: refused, the field as it was
    } runs[] = {
        {"1.2.3.4", "1.2.3.4"},
        {"9.9.9.9", "9.9.9.9"},
        {"192168005001", "192.168.005.001"},
        {"10.1.1.1", "10.1.1.1"},
        {"1.2.3.45", "1.2.3.45"},
        {"1.2.3.456", nullptr},
        {"192168005300", nullptr},
        {"1.2.3.4.5", nullptr},
        {"1.2.3.x", nullptr},
        {"x1.2.3.4", nullptr},
    };
    for (const char* fill : fills) {
        for (const char* w : ways) {
            for (const auto& run : runs) {
                const std::string way = w;
                SCOPED_TRACE(std::string(fill) + ", " + way + ", " + run.typed);
                ip.SetIP(fill);
                if (way == "Home" || way == "End") {
                    user.Focus(1100);
                    user.PressKey(VK_TAB);
                    user.PressKey(way == "Home" ? VK_END : VK_HOME);
                    user.PressKey(way == "Home" ? VK_HOME : VK_END);
                } else {
                    CIPOctetEdit& octet = ip.Octet(way.back() - '1');
                    const int length = octet.GetWindowTextLength();
                    const int at = way.rfind("left", 0) == 0 ? 0 : way.rfind("inside", 0) == 0 ? (length + 1) / 2 : length;
                    ASSERT_TRUE(user.Click(&octet, octet.PosFromChar(static_cast<UINT>(at))));
                }
                dialog.heard.clear();
                user.TypeText(run.typed);
                ExpectShownOrRefused(run.shown ? run.shown : fill, run.shown == nullptr);
                user.PressKey(VK_TAB);
            }
        }
    }
}

// In the last octet, after a click at its end or its start (Backspace there goes on to the end of
// the third): a separator with nowhere to go and a letter are refused; so are one or two digits with
// no room, which cannot be an address from the first octet: refused in words, the field as it was.
// A whole address or twelve digits typed there still begin a new address from the first octet.
TEST_F(EditsTest, WhatTheLastOctetCannotTakeIsRefusedInWordsUnlessItBeginsANewAddress)
{
    const std::string range = "1101 range ", notAddress = "1101 refused " + std::to_string(kNotAnAddressHelpId);
    const struct {
        const char* fill;
        bool atStart;       // the click at the octet's start, else at its end
        const char* typed;  // '\b': Backspace
        const char* shown;
        std::string told;   // the last refusal heard; empty: none stands
    } cases[] = {
        {"192.168.1.25", false, "x0", "192.168.1.25", notAddress},
        {"192.168.1.25", false, ".5", "192.168.1.25", notAddress},
        {"192.168.1.25", false, "7", "192.168.1.25", range + "257"},
        {"192.168.1.25", false, "60", "192.168.1.25", range + "256"},
        {"192.168.1.250", false, "0", "192.168.1.250", notAddress},
        {"192.168.1.25", false, "12", "192.168.1.25", notAddress},  // 251 taken, then no room
        {"192.168.100.25", true, "\b9", "192.168.100.25", notAddress},
        {"192.168.1.25", false, "6.7.8.9", "6.7.8.9", ""},
        {"192.168.1.250", false, "10.1.1.1", "10.1.1.1", ""},
        {"192.168.1.25", false, "192168001001", "192.168.001.001", ""},
        {"192.168.1.25", false, "9.9.9.256", "192.168.1.25", range + "256"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fill) + ", " + (c.atStart ? "start, " : "end, ") + c.typed);
        ip.SetIP(c.fill);
        CIPOctetEdit& octet = ip.Octet(3);
        ASSERT_TRUE(user.Click(&octet, octet.PosFromChar(c.atStart ? 0u : static_cast<UINT>(octet.GetWindowTextLength()))));
        dialog.heard.clear();
        for (const char* k = c.typed; *k; ++k) {
            if (*k == '\b')
                user.PressKey(VK_BACK);
            else
                user.TypeText(std::string(1, *k));
        }
        ExpectShownOrRefused(c.shown, !c.told.empty());
        if (!c.told.empty()) {
            const auto last = std::find_if(dialog.heard.rbegin(), dialog.heard.rend(), [](const std::string& h) {
                return h.find(" range ") != std::string::npos || h.find(" refused ") != std::string::npos;
            });
            ASSERT_NE(last, dialog.heard.rend());
            EXPECT_EQ(*last, c.told);
        }
        user.PressKey(VK_TAB);
    }
}

TEST_F(EditsTest, APastedNumberGoesIntoItsOctetOnlyWhenItFitsThere)
{
    ip.SetIP("10.20.30.40");
    user.Focus(1100);
    user.PressKey(VK_TAB);  // "10" selected
    user.Paste("7");
    EXPECT_EQ(ip.GetIP(), "7.20.30.40");
    user.Paste("123");  // "7123": too long for the octet
    EXPECT_EQ(ip.GetIP(), "7.20.30.40");
    EXPECT_EQ(backend->beeps.size(), 1u);
    ip.Octet(1).SetFocus();
    ip.Octet(1).SetSel(0, -1);
    user.Paste("256");
    EXPECT_EQ(ip.GetIP(), "7.20.30.40");
    EXPECT_EQ(dialog.heard.back(), "1101 range 256");
    user.Paste("255");  // the third digit moves on
    EXPECT_EQ(ip.GetIP(), "7.255.30.40");
    EXPECT_EQ(Caret(ip).first, 3);
    // A read-only field takes no paste.
    ip.SetReadOnly(TRUE);
    user.Paste("1.2.3.4");
    EXPECT_EQ(ip.GetIP(), "7.255.30.40");
    EXPECT_EQ(backend->beeps.size(), 3u);
}

TEST_F(EditsTest, KeysMoveTheCaretBetweenOctets)
{
    ip.SetIP("1.22.33.44");
    const struct {
        int octet, at;
        UINT key;
        int toOctet, toAt;
    } cases[] = {
        {2, 0, VK_BACK, 1, 1},    // before the first digit: to the end of the previous octet
        {3, 0, VK_LEFT, 2, 2},
        {1, 0, VK_LEFT, 1, 0},    // the first octet keeps the caret
        {2, 1, VK_LEFT, 2, 0},    // inside an octet the edit moves it
        {3, 1, VK_HOME, 1, 0},
        {1, 0, VK_END, 4, 2},     // to the end of the fourth octet ("44")
        {2, 2, VK_RIGHT, 3, 0},   // past the end: the next octet
        {4, 2, VK_END, 4, 2},
    };
    for (const auto& c : cases) {
        CIPEditControl::FromHandle(ip.Octet(c.octet - 1).m_hWnd)->SetFocus();
        ip.Octet(c.octet - 1).SetSel(c.at, c.at);
        user.PressKey(c.key);
        EXPECT_EQ(Caret(ip), (std::pair<int, int>{c.toOctet, c.toAt})) << c.octet << " " << c.at << " key " << c.key;
    }
    EXPECT_EQ(ip.GetIP(), "1.22.33.44");
}

TEST_F(EditsTest, SetIpCutsAtDotsSkipsEmptyPartsAndKeepsFourUpperCased)
{
    const struct {
        const char* text;
        std::vector<std::string> octets;
    } cases[] = {
        {"10.1.2", {"10", "1", "2", ""}},
        {"1..2", {"1", "2", "", ""}},
        {"1.2.3.4.5", {"1", "2", "3", "4"}},
        {"ab.c", {"AB", "C", "", ""}},
        {"", {"", "", "", ""}},
    };
    for (const auto& c : cases) {
        ip.SetIP(c.text);
        EXPECT_EQ(Octets(ip), c.octets) << c.text;
    }
    // With the focus inside, it ends on the last empty octet.
    user.Focus(1101);
    ip.SetIP("1.2");
    EXPECT_EQ(Caret(ip).first, 4);
    EXPECT_NE(std::find(dialog.heard.begin(), dialog.heard.end(), "1101 change"), dialog.heard.end());
}

TEST_F(EditsTest, LeavingTheFieldIsToldOnceAndComingBackFromAnotherWindowReturnsToTheOctetLeft)
{
    ip.SetIP("10.20.30.40");
    dialog.heard.clear();
    user.Focus(1100);
    user.PressKey(VK_TAB);
    int start = 0, end = 0;
    ip.Octet(0).GetSel(start, end);
    EXPECT_EQ(::GetFocus(), ip.Octet(0).m_hWnd);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(0, 2));  // all of "10", to be typed over
    ip.Octet(1).SetFocus();  // between octets: no leaving
    ip.Octet(1).SetSel(1, 2);
    user.PressKey(VK_TAB);
    EXPECT_EQ(::GetFocus(), dialog.GetDlgItem(1102)->m_hWnd);
    EXPECT_EQ(dialog.heard,
              (std::vector<std::string>{"1101 setfocus", "1101 setfocus", "1101 left", "1101 killfocus"}));
    // From another control of the page: the entry octet, selected whole.
    user.PressKey(VK_TAB, MK_SHIFT);
    ip.Octet(0).GetSel(start, end);
    EXPECT_EQ(::GetFocus(), ip.Octet(0).m_hWnd);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(0, 2));
    // Back from another window (the focus was nowhere of this one): where the user left off.
    ip.Octet(1).SetFocus();
    ip.Octet(1).SetSel(1, 2);
    user.PressKey(VK_TAB);
    ::SetFocus(nullptr);
    ip.SetFocus();
    ip.Octet(1).GetSel(start, end);
    EXPECT_EQ(::GetFocus(), ip.Octet(1).m_hWnd);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(1, 2));
}

TEST_F(EditsTest, ClickingIntoAnotherFieldLeavesTheFirst)
{
    ip.SetIP("10.20.30.40");
    mask.SetIP("255.255.0.0");
    ASSERT_TRUE(user.Click(&ip.Octet(0)));
    dialog.heard.clear();
    // The other field's octets have the same ids as this one's.
    ASSERT_TRUE(user.Click(&mask.Octet(1)));
    EXPECT_EQ(::GetFocus(), mask.Octet(1).m_hWnd);
    EXPECT_EQ(dialog.heard, (std::vector<std::string>{"1101 left", "1101 killfocus", "1103 setfocus"}));
    dialog.heard.clear();
    ASSERT_TRUE(user.Click(&ip.Octet(3)));
    EXPECT_EQ(dialog.heard, (std::vector<std::string>{"1103 left", "1103 killfocus", "1101 setfocus"}));
}

TEST_F(EditsTest, AMaskFieldTakesTheFocusWhereItReadsZero)
{
    mask.SetIP("255.255.0");
    ip.SetIP("255.255.0");
    mask.SetFocus();
    EXPECT_EQ(Caret(mask), (std::pair<int, int>{3, 1}));  // "0" selected
    ip.SetFocus();
    EXPECT_EQ(Caret(ip), (std::pair<int, int>{4, 0}));    // the first empty octet
    // A field filled whole is typed over from its first octet.
    mask.SetIP("255.255.0.0");
    mask.SetFocus();
    EXPECT_EQ(Caret(mask), (std::pair<int, int>{1, 3}));
}

TEST_F(EditsTest, ReadOnlyAndDisabledShareOneGreyLook)
{
    ip.SetReadOnly(TRUE);
    EXPECT_TRUE(ip.IsGreyed());
    EXPECT_TRUE(ip.Octet(0).GetStyle() & ES_READONLY);
    ip.EnableWindow(FALSE);  // greyed already: nothing changes
    EXPECT_TRUE(ip.Octet(0).IsWindowEnabled());
    ip.EnableWindow(TRUE);
    EXPECT_FALSE(ip.IsGreyed());
    EXPECT_TRUE(ip.Octet(0).GetStyle() & ES_READONLY);

    mask.EnableWindow(FALSE);
    EXPECT_TRUE(mask.IsGreyed());
    EXPECT_FALSE(mask.Octet(2).IsWindowEnabled());
    mask.EnableWindow(TRUE);
    EXPECT_TRUE(mask.Octet(2).IsWindowEnabled());
    mask.Invalidate();
    Pump();
    COLORREF fill = 0;
    for (const window::DrawOp& op : window::LastPaint(mask.m_hWnd))
        if (op.kind == window::DrawKind::FillRect)
            fill = op.fill;
    EXPECT_EQ(fill, ::GetSysColor(COLOR_WINDOW));
}

TEST_F(EditsTest, CheckOctTakesOneToThreeDigitsUpTo255)
{
    CheckingField field;
    for (const char* good : {"0", "7", "255", "099"})
        EXPECT_TRUE(field.CheckOct(good)) << good;
    for (const char* bad : {"", "256", "1000", "1a", " 1", "-1"})
        EXPECT_FALSE(field.CheckOct(bad)) << bad;
}

// A refused key is dropped and told in words: to a page that shows them, or in a note at the
// dialog's foot, gone at the next key taken.
TEST_F(EditsTest, TheIpxEditTakesUpToEightHexDigitsAndTellsTheRestInWords)
{
    CIPXEdit ipx;
    ASSERT_TRUE(ipx.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(200, 10, 300, 30), &dialog, 1200));
    EXPECT_EQ(ipx.GetLimitText(), 8u);
    const std::string refused = "1200 refused " + std::to_string(kNotAnIpxNumberHelpId);
    auto note = [&]() -> std::string {
        CWnd* shown = dialog.GetDlgItem(static_cast<int>(widgetry::RefusalNote::kId));
        if (!shown || !shown->IsWindowVisible())
            return "";
        CString words;
        shown->GetWindowText(words);
        return words.Str();
    };
    user.Type(1200, "aBc12g-9F0");
    CString text;
    ipx.GetWindowText(text);
    EXPECT_EQ(text, "aBc129F0");
    EXPECT_EQ(dialog.heard, (std::vector<std::string>{refused, refused}));
    EXPECT_EQ(backend->beeps.size(), 2u);
    EXPECT_EQ(note(), "");  // 9F0 was taken after the refusal
    user.TypeText("1");  // a ninth digit with nothing selected
    EXPECT_EQ(note().rfind("This is not an IPX network number.", 0), 0u) << note();
    EXPECT_EQ(backend->beeps.size(), 3u);
    ipx.SetSel(0, 1);
    user.TypeText("d");  // replaces the selection
    ipx.GetWindowText(text);
    EXPECT_EQ(text, "dBc129F0");
    EXPECT_EQ(note(), "");
    EXPECT_EQ(backend->beeps.size(), 3u);

    // A page shows the words itself: no note.
    dialog.answerRange = true;
    dialog.heard.clear();
    ipx.SetSel(0, 1);
    user.TypeText("z");
    EXPECT_EQ(dialog.heard, std::vector<std::string>{refused});
    EXPECT_EQ(note(), "");
}

TEST_F(EditsTest, ThePhoneEditDropsWhatCannotBeInANumberSilently)
{
    CPhoneEdit phone;
    ASSERT_TRUE(phone.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(200, 40, 300, 60), &dialog, 1201));
    user.Type(1201, "+1 (555) 123-45,67*#:.x!$/;~");
    CString text;
    phone.GetWindowText(text);
    EXPECT_EQ(text, "1 (555) 123-4567*#:.");
    EXPECT_TRUE(backend->beeps.empty());
}

}  // namespace
