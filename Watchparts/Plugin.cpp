// The pages library's plug-in: it registers no state of its own; the family monitors link its
// pages.
#include "Platform/Com.h"
#include "Wizcore/StatePlugin.h"

namespace {

CStateModule g_module;
const _STATE_CLASS_INFO g_classes[] = {
    {nullptr, nullptr, nullptr},
};

}  // namespace

TRELLAN_STATE_PLUGIN(g_module, g_classes)
