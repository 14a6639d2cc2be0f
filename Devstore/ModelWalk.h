// Walks over a root's interfaces, their layer-2 nodes and the nodes' layer-3 nodes, in list
// order. A visitor answers S_OK to go on, S_FALSE to stop with S_OK, or a failure to stop
// with it; a failing lookup on the way is answered too.
#pragma once

#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/Layer3Node.h"
#include "Devstore/routerdata.h"

namespace devstore {

template <class F>
HRESULT ForEachInterface(CRouterData& root, F&& visit)
{
    int count = 0;
    HRESULT hr = root.GetNumberOfInterfaces(&count);
    if (FAILED(hr))
        return hr;
    for (int i = 0; i < count; ++i) {
        CInterface* itf = nullptr;
        if (FAILED(hr = root.GetInterface(i, &itf)))
            return hr;
        if (itf == nullptr)
            return E_FAIL;
        hr = visit(itf);
        if (hr != S_OK)
            return hr == S_FALSE ? S_OK : hr;
    }
    return S_OK;
}

template <class F>
HRESULT ForEachNodeOf(CInterface* itf, F&& visit)
{
    int count = 0;
    HRESULT hr = itf->GetNumberOfLayer2Nodes(&count);
    if (FAILED(hr))
        return hr;
    for (int n = 0; n < count; ++n) {
        CLayer2Node* node = nullptr;
        if (FAILED(hr = itf->GetLayer2Node(n, &node)))
            return hr;
        if (node == nullptr)
            return E_FAIL;
        hr = visit(itf, node);
        if (hr != S_OK)
            return hr;
    }
    return S_OK;
}

template <class F>
HRESULT ForEachLayer2(CRouterData& root, F&& visit)
{
    return ForEachInterface(root, [&](CInterface* itf) { return ForEachNodeOf(itf, visit); });
}

template <class F>
HRESULT ForEachLayer3(CRouterData& root, F&& visit)
{
    return ForEachLayer2(root, [&](CInterface* itf, CLayer2Node* node) -> HRESULT {
        int count = 0;
        HRESULT hr = node->GetNumberOfLayer3Nodes(&count);
        if (FAILED(hr))
            return hr;
        for (int k = 0; k < count; ++k) {
            CLayer3Node* leaf = nullptr;
            if (FAILED(hr = node->GetLayer3Node(k, &leaf)))
                return hr;
            if (leaf == nullptr)
                return E_FAIL;
            hr = visit(itf, node, leaf);
            if (hr != S_OK)
                return hr;
        }
        return S_OK;
    });
}

}  // namespace devstore
