// A dialog template of a resource file shown as the program shows it: a page (a child template)
// in a window of its size, any other template on its own.
#pragma once

#include "Window/Dialog.h"
#include "Window/Resources.h"
#include "Window/Window.h"
#include "Window/WindowImpl.h"

#include <string>

namespace windowtest {

// A class a template names that this program does not register: a plain window in its place.
inline void StandIn(const std::string& className)
{
    if (!className.empty() && !window::FindClass(className))
        window::RegisterWindowClass(window::WindowClass{className, nullptr, nullptr, 0});
}

class ShownTemplate {
public:
    ShownTemplate() = default;
    ShownTemplate(const ShownTemplate&) = delete;
    ShownTemplate& operator=(const ShownTemplate&) = delete;
    ~ShownTemplate() { Close(); }

    // Empty when shown; else what went wrong.
    std::string Show(const window::DialogTemplate& tmpl)
    {
        for (const window::ControlTemplate& c : tmpl.controls)
            StandIn(c.className);
        CWnd* parent = nullptr;
        if (tmpl.style & WS_CHILD) {
            if (!host.CreateEx(0, nullptr, "Host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr))
                return "the page's window was not made";
            parent = &host;
        }
        if (!dialog.CreateIndirect(tmpl, parent))
            return window::LastResourceError();
        dialog.ShowWindow(SW_SHOW);
        return {};
    }
    // The window the user sees: the page's window, or the dialog itself.
    CWnd* Top() { return ::IsWindow(host.m_hWnd) ? &host : &dialog; }
    void Close()
    {
        if (::IsWindow(dialog.m_hWnd))
            dialog.DestroyWindow();
        if (::IsWindow(host.m_hWnd))
            host.DestroyWindow();
    }

    CWnd host;
    CDialog dialog;
};

}  // namespace windowtest
