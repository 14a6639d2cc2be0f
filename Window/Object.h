// CObject and run-time class information: class names, IsKindOf and dynamic creation.
#pragma once

#include "Platform/WinTypes.h"

class CObject;

// Identity is the address of the record, which IsDerivedFrom compares; the name takes no part in
// the test.
struct CRuntimeClass {
    const char* m_lpszClassName;
    CObject* (*m_pfnCreateObject)();           // null: not creatable by name
    const CRuntimeClass* (*m_pfnGetBaseClass)();  // null for CObject

    // A new object of the class; null when the class is not dynamically creatable.
    CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    BOOL IsDerivedFrom(const CRuntimeClass* base) const;
};

class CObject {
public:
    static const CRuntimeClass classCObject;
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const { return &classCObject; }
    // The virtual GetRuntimeClass answers for the object's real class, so the test works through a
    // base pointer. A class counts as derived from itself.
    BOOL IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

// The name is pasted into the member: RUNTIME_CLASS(CObject) becomes &CObject::classCObject, so
// the argument must be the plain class name.
#define RUNTIME_CLASS(cls) (&cls::class##cls)

// Leaves the access at public for the members declared after it.
#define DECLARE_DYNAMIC(cls)                                \
public:                                                     \
    static const CRuntimeClass class##cls;                  \
    const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(cls) \
    DECLARE_DYNAMIC(cls)       \
    static CObject* CreateObject();

// The record reaches its base through a lambda without captures, which converts to the plain
// function pointer of m_pfnGetBaseClass.
#define IMPLEMENT_RUNTIMECLASS_(cls, base, create)                                                  \
    const CRuntimeClass cls::class##cls = {#cls, create, []() -> const CRuntimeClass* { return RUNTIME_CLASS(base); }}; \
    const CRuntimeClass* cls::GetRuntimeClass() const { return RUNTIME_CLASS(cls); }

#define IMPLEMENT_DYNAMIC(cls, base) IMPLEMENT_RUNTIMECLASS_(cls, base, nullptr)
// The class needs a default constructor. The object comes from new, so whoever calls CreateObject
// must delete it.
#define IMPLEMENT_DYNCREATE(cls, base)                    \
    CObject* cls::CreateObject() { return new cls; }      \
    IMPLEMENT_RUNTIMECLASS_(cls, base, &cls::CreateObject)
