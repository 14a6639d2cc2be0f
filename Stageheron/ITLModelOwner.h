// ITLModelOwner: answered by a family setup root; hands out the router model it owns.
#pragma once

#include "Platform/Com.h"
#include "Platform/Guids.h"

class CModel;

struct ITLModelOwner : IUnknown {
    // The model, not reference-counted. E_POINTER for a null argument or while there is none.
    virtual HRESULT get_Model(CModel** model) = 0;
};
