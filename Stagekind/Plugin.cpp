// The Stagekind plug-in: the setup type, the template's field entry, the model query and the review
// pop-up, created by their registered names.
#include "Stagekind/QueryModelState.h"
#include "Stagekind/ReviewSettingsState.h"
#include "Stagekind/SetupTypeSState.h"
#include "Stagekind/TemplateFieldsState.h"
#include "Stagekind/TypeOfSetupState.h"
#include "Wizcore/StatePlugin.h"

namespace {

// The factories below hold this module's address, so it is defined first: objects in one file are
// constructed in order of definition and destroyed in reverse.
CStateModule g_module;
CStateClassFactoryT<CSetupTypeSState> g_setupTypeFactory(&g_module);
CStateClassFactoryT<CQueryModelState> g_queryModelFactory(&g_module);
CStateClassFactoryT<CReviewSettingsState> g_reviewFactory(&g_module);
CStateClassFactoryT<CTypeOfSetupState> g_typeFactory(&g_module);
CStateClassFactoryT<CTemplateFieldsState> g_templateFieldsFactory(&g_module);

// The five ids differ only in their last byte, 0x01 to 0x05. Each must stay unique and stay paired
// with the same factory in the table below.
constexpr CLSID kSetupTypeClass = {0x5E20B7C4u, 0x61A9, 0x4D3F, {0x8B, 0x12, 0x3C, 0x7E, 0x90, 0xA5, 0x21, 0x01}};
constexpr CLSID kQueryModelClass = {0x5E20B7C4u, 0x61A9, 0x4D3F, {0x8B, 0x12, 0x3C, 0x7E, 0x90, 0xA5, 0x21, 0x02}};
constexpr CLSID kReviewClass = {0x5E20B7C4u, 0x61A9, 0x4D3F, {0x8B, 0x12, 0x3C, 0x7E, 0x90, 0xA5, 0x21, 0x03}};
constexpr CLSID kTypeClass = {0x5E20B7C4u, 0x61A9, 0x4D3F, {0x8B, 0x12, 0x3C, 0x7E, 0x90, 0xA5, 0x21, 0x04}};
constexpr CLSID kTemplateFieldsClass = {0x5E20B7C4u, 0x61A9, 0x4D3F, {0x8B, 0x12, 0x3C, 0x7E, 0x90, 0xA5, 0x21, 0x05}};

// Each row ties a factory to its class id and registered name. A new state needs all three, and
// its row goes above the row of nulls, which stays last.
const _STATE_CLASS_INFO g_classes[] = {
    {&g_setupTypeFactory, &kSetupTypeClass, "SetupType\\SetupTypeSS"},
    {&g_queryModelFactory, &kQueryModelClass, "SetupType\\QueryModel"},
    {&g_reviewFactory, &kReviewClass, "SetupType\\ReviewSettings"},
    {&g_typeFactory, &kTypeClass, "SetupType\\TypeOfSetup"},
    {&g_templateFieldsFactory, &kTemplateFieldsClass, "SetupTFile\\TFileD"},
    {nullptr, nullptr, nullptr},
};

}  // namespace

// Hands the module and the table to the plug-in macro, so both must be defined above.
TRELLAN_STATE_PLUGIN(g_module, g_classes)
