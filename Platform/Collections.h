// Arrays, lists and maps with the members the system's code calls, on std containers.
// Index arguments out of range are never undefined: GetAt answers a default value, SetAt and
// RemoveAt do nothing, ElementAt and operator[] throw std::out_of_range.
#pragma once

#include "Platform/CString.h"
#include "Platform/WinTypes.h"

#include <algorithm>
#include <list>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

// Opaque iteration position of lists and maps; nullptr is the end.
struct __POSITION {};
using POSITION = __POSITION*;
#define BEFORE_START_POSITION (reinterpret_cast<POSITION>(static_cast<intptr_t>(-1)))

// ---- Arrays ----

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray {
public:
    CArray() = default;
    CArray(const CArray&) = default;
    CArray& operator=(const CArray&) = default;
    virtual ~CArray() = default;

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_v.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    bool IsEmpty() const { return m_v.empty(); }
    // Answers -1 for an empty array, so a loop up to and including this bound runs zero times.
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    // A negative size empties the array, and the growth hint is ignored. New elements are
    // value-initialised, so numbers start at 0 and pointers at null.
    void SetSize(INT_PTR newSize, INT_PTR /*growBy*/ = -1) { m_v.resize(newSize < 0 ? 0 : static_cast<size_t>(newSize)); }
    void FreeExtra() { m_v.shrink_to_fit(); }

    // Answers a copy, so changing the result does not change the array; use ElementAt or
    // operator[] for that.
    TYPE GetAt(INT_PTR i) const { return InRange(i) ? m_v[static_cast<size_t>(i)] : TYPE(); }
    void SetAt(INT_PTR i, ARG_TYPE v)
    {
        if (InRange(i))
            m_v[static_cast<size_t>(i)] = v;
    }
    // Grows the array when i is past the end.
    void SetAtGrow(INT_PTR i, ARG_TYPE v)
    {
        if (i < 0)
            return;
        if (static_cast<size_t>(i) >= m_v.size())
            m_v.resize(static_cast<size_t>(i) + 1);
        m_v[static_cast<size_t>(i)] = v;
    }
    // An index out of range throws std::out_of_range.
    TYPE& ElementAt(INT_PTR i) { return m_v.at(static_cast<size_t>(i)); }
    // A negative index turns into a huge unsigned value in the cast, so at() rejects it like one
    // past the end.
    const TYPE& ElementAt(INT_PTR i) const { return m_v.at(static_cast<size_t>(i)); }
    TYPE& operator[](INT_PTR i) { return ElementAt(i); }
    const TYPE& operator[](INT_PTR i) const { return ElementAt(i); }
    // The pointer holds only until a call that makes the vector reallocate, such as Add, InsertAt
    // or SetSize.
    TYPE* GetData() { return m_v.data(); }
    const TYPE* GetData() const { return m_v.data(); }

    INT_PTR Add(ARG_TYPE v)
    {
        m_v.push_back(v);
        return GetUpperBound();
    }
    // Answers the index of the first appended element: appending to an array of 3 answers 3, even
    // when other is empty.
    INT_PTR Append(const CArray& other)
    {
        const INT_PTR first = GetSize();
        if (&other == this) {
            // A vector must not insert a range of its own elements, because growing would
            // invalidate the source iterators; hence the temporary copy.
            std::vector<TYPE> copy(m_v);
            m_v.insert(m_v.end(), copy.begin(), copy.end());
        } else {
            m_v.insert(m_v.end(), other.m_v.begin(), other.m_v.end());
        }
        return first;
    }
    void Copy(const CArray& other)
    {
        if (&other != this)
            m_v = other.m_v;
    }
    // Inserts count copies at i (past the end: appended after default elements).
    void InsertAt(INT_PTR i, ARG_TYPE v, INT_PTR count = 1)
    {
        if (i < 0 || count <= 0)
            return;
        TYPE copy(v); // v may refer into this array
        if (static_cast<size_t>(i) > m_v.size())
            m_v.resize(static_cast<size_t>(i));
        // With 2 elements and i = 5, the resize above has added defaults at 2 to 4, so the copies
        // start at index 5.
        m_v.insert(m_v.begin() + i, static_cast<size_t>(count), copy);
    }
    void RemoveAt(INT_PTR i, INT_PTR count = 1)
    {
        if (!InRange(i) || count <= 0)
            return;
        // Clamps the end of the range to the array. With 5 elements, RemoveAt(3, 10) gives last =
        // 5 and removes elements 3 and 4.
        const size_t last = std::min(m_v.size(), static_cast<size_t>(i) + static_cast<size_t>(count));
        m_v.erase(m_v.begin() + i, m_v.begin() + static_cast<std::ptrdiff_t>(last));
    }
    void RemoveAll() { m_v.clear(); }

    // Standard iteration.
    auto begin() { return m_v.begin(); }
    auto end() { return m_v.end(); }
    auto begin() const { return m_v.begin(); }
    auto end() const { return m_v.end(); }

private:
    bool InRange(INT_PTR i) const { return i >= 0 && static_cast<size_t>(i) < m_v.size(); }
    std::vector<TYPE> m_v;
};

// Named classes (not aliases), so they can be declared ahead with `class CStringArray;`.
class CStringArray : public CArray<CString, const CString&> {};
class CDWordArray : public CArray<DWORD, DWORD> {};
class CByteArray : public CArray<BYTE, BYTE> {};
class CWordArray : public CArray<WORD, WORD> {};
class CUIntArray : public CArray<UINT, UINT> {};
// Holds bare pointers: removing an element does not free what it points to.
class CPtrArray : public CArray<void*, void*> {};

// ---- Lists ----

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList {
    // Deriving from __POSITION lets a Node pointer be handed out as a POSITION without showing the
    // node type; NodeOf casts it back. A position therefore stays good while its node lives,
    // whatever is added or removed around it.
    struct Node : __POSITION {
        explicit Node(const TYPE& v) : value(v) {}
        TYPE value;
        Node* prev = nullptr;
        Node* next = nullptr;
    };

public:
    CList() = default;
    CList(const CList& o) { AddTail(&o); }
    CList& operator=(const CList& o)
    {
        // Without this test, assigning a list to itself would empty it before the copy.
        if (&o != this) {
            RemoveAll();
            AddTail(&o);
        }
        return *this;
    }
    virtual ~CList() { RemoveAll(); }

    INT_PTR GetCount() const { return m_count; }
    INT_PTR GetSize() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }

    // Head/tail of an empty list answer a default value.
    TYPE& GetHead() { return m_head ? m_head->value : Dummy(); }
    const TYPE& GetHead() const { return m_head ? m_head->value : Dummy(); }
    TYPE& GetTail() { return m_tail ? m_tail->value : Dummy(); }
    const TYPE& GetTail() const { return m_tail ? m_tail->value : Dummy(); }

    POSITION AddHead(ARG_TYPE v) { return InsertNode(nullptr, m_head, v); }
    POSITION AddTail(ARG_TYPE v) { return InsertNode(m_tail, nullptr, v); }
    void AddTail(const CList* other)
    {
        if (!other)
            return;
        // Appending a list to itself walks a snapshot; walking the live list would meet the nodes
        // just added and never end. The copy constructor calls this method on the new list, where
        // other differs from this, so it does not recurse.
        const CList copy = other == this ? CList(*this) : CList();
        const CList& src = other == this ? copy : *other;
        for (Node* n = src.m_head; n; n = n->next)
            AddTail(n->value);
    }
    void AddHead(const CList* other)
    {
        if (!other)
            return;
        // Copies first so that a list can be put in front of itself, then walks from the tail to
        // keep the order: adding {1, 2} ahead of {3} inserts 2, then 1, and gives {1, 2, 3}.
        CList copy(*other);
        for (Node* n = copy.m_tail; n; n = n->prev)
            AddHead(n->value);
    }

    TYPE RemoveHead()
    {
        if (!m_head)
            return TYPE();
        // The value is copied out first because Unlink deletes the node.
        TYPE v = m_head->value;
        Unlink(m_head);
        return v;
    }
    TYPE RemoveTail()
    {
        if (!m_tail)
            return TYPE();
        TYPE v = m_tail->value;
        Unlink(m_tail);
        return v;
    }
    // A null position does nothing. Any other must belong to a live node of this list, since
    // Unlink adjusts this list's ends and count. The position is invalid afterwards.
    void RemoveAt(POSITION pos)
    {
        if (Node* n = NodeOf(pos))
            Unlink(n);
    }
    void RemoveAll()
    {
        while (m_head)
            Unlink(m_head);
    }

    POSITION GetHeadPosition() const { return m_head; }
    POSITION GetTailPosition() const { return m_tail; }
    // Answer the element at pos and move pos on (nullptr after the last).
    TYPE& GetNext(POSITION& pos)
    {
        Node* n = NodeOf(pos);
        if (!n) {
            pos = nullptr;
            return Dummy();
        }
        // pos moves on before the element is answered, so a loop that kept the earlier position
        // may remove that element and carry on.
        pos = n->next;
        return n->value;
    }
    // The cast only reuses the other overload, which changes pos and not the list.
    const TYPE& GetNext(POSITION& pos) const { return const_cast<CList*>(this)->GetNext(pos); }
    TYPE& GetPrev(POSITION& pos)
    {
        Node* n = NodeOf(pos);
        if (!n) {
            pos = nullptr;
            return Dummy();
        }
        pos = n->prev;
        return n->value;
    }
    const TYPE& GetPrev(POSITION& pos) const { return const_cast<CList*>(this)->GetPrev(pos); }
    TYPE& GetAt(POSITION pos)
    {
        Node* n = NodeOf(pos);
        return n ? n->value : Dummy();
    }
    const TYPE& GetAt(POSITION pos) const { return const_cast<CList*>(this)->GetAt(pos); }
    void SetAt(POSITION pos, ARG_TYPE v)
    {
        if (Node* n = NodeOf(pos))
            n->value = v;
    }
    // A null position inserts at the head (before) or the tail (after).
    POSITION InsertBefore(POSITION pos, ARG_TYPE v)
    {
        Node* n = NodeOf(pos);
        return n ? InsertNode(n->prev, n, v) : AddHead(v);
    }
    POSITION InsertAfter(POSITION pos, ARG_TYPE v)
    {
        Node* n = NodeOf(pos);
        return n ? InsertNode(n, n->next, v) : AddTail(v);
    }
    // Searches from after startAfter (null: from the head) with ==.
    POSITION Find(ARG_TYPE v, POSITION startAfter = nullptr) const
    {
        // startAfter itself is not compared, so passing the last hit finds the next equal element.
        Node* n = startAfter ? NodeOf(startAfter)->next : m_head;
        for (; n; n = n->next)
            if (n->value == v)
                return n;
        return nullptr;
    }
    // Walks from the head, so the cost grows with the index; an index outside 0 to count - 1
    // answers nullptr.
    POSITION FindIndex(INT_PTR index) const
    {
        if (index < 0 || index >= m_count)
            return nullptr;
        Node* n = m_head;
        while (index-- > 0)
            n = n->next;
        return n;
    }

private:
    static Node* NodeOf(POSITION pos) { return static_cast<Node*>(pos); }
    static TYPE& Dummy()
    {
        thread_local TYPE dummy{};
        dummy = TYPE();
        return dummy;
    }
    // prev and next must be neighbours in the list, or null at an end. A null neighbour means that
    // m_head or m_tail is updated instead, so one routine serves both ends, the middle and an
    // empty list.
    Node* InsertNode(Node* prev, Node* next, ARG_TYPE v)
    {
        Node* n = new Node(v);
        n->prev = prev;
        n->next = next;
        (prev ? prev->next : m_head) = n;
        (next ? next->prev : m_tail) = n;
        ++m_count;
        return n;
    }
    // The mirror of InsertNode: neighbours or list ends are joined around the node before it is
    // deleted. Every removal comes through here, which keeps m_count right.
    void Unlink(Node* n)
    {
        (n->prev ? n->prev->next : m_head) = n->next;
        (n->next ? n->next->prev : m_tail) = n->prev;
        --m_count;
        delete n;
    }

    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    INT_PTR m_count = 0;
};

class CStringList : public CList<CString, const CString&> {};
class CPtrList : public CList<void*, void*> {};

// ---- Maps ----

// Positions walk the keys in insertion order.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap {
    // An entry is owned by the chain that starts at m_first; m_index only points to it. Each key
    // must be in both, so adding and removing always change the two together. value() makes a new
    // number 0 and a new pointer null.
    struct Assoc : __POSITION {
        Assoc(const KEY& k) : key(k), value() {}
        KEY key;
        VALUE value;
        Assoc* next = nullptr;
        Assoc* prev = nullptr;
    };
    struct Hash {
        size_t operator()(const KEY& k) const { return std::hash<KEY>()(k); }
    };

public:
    CMap() = default;
    CMap(const CMap& o) { CopyFrom(o); }
    CMap& operator=(const CMap& o)
    {
        if (&o != this) {
            RemoveAll();
            CopyFrom(o);
        }
        return *this;
    }
    virtual ~CMap() { RemoveAll(); }

    INT_PTR GetCount() const { return static_cast<INT_PTR>(m_index.size()); }
    INT_PTR GetSize() const { return GetCount(); }
    bool IsEmpty() const { return m_index.empty(); }

    // A missing key leaves value as the caller set it. KEY(key) converts the argument first, so a
    // null string key is the same as an empty one.
    BOOL Lookup(ARG_KEY key, VALUE& value) const
    {
        auto it = m_index.find(KEY(key));
        if (it == m_index.end())
            return FALSE;
        value = it->second->value;
        return TRUE;
    }
    // Adds the key (with a default value) when missing.
    VALUE& operator[](ARG_KEY key) { return FindOrAdd(KEY(key))->value; }
    // Setting a key that exists replaces its value and keeps its place in the walk.
    void SetAt(ARG_KEY key, ARG_VALUE value) { FindOrAdd(KEY(key))->value = value; }
    BOOL RemoveKey(ARG_KEY key)
    {
        auto it = m_index.find(KEY(key));
        if (it == m_index.end())
            return FALSE;
        Assoc* a = it->second;
        m_index.erase(it);
        (a->prev ? a->prev->next : m_first) = a->next;
        (a->next ? a->next->prev : m_last) = a->prev;
        delete a;
        return TRUE;
    }
    void RemoveAll()
    {
        m_index.clear();
        while (m_first) {
            Assoc* next = m_first->next;
            delete m_first;
            m_first = next;
        }
        m_last = nullptr;
    }
    void InitHashTable(UINT, BOOL = TRUE) {}

    POSITION GetStartPosition() const { return m_first; }
    // Copies the entry out and then moves pos on, so a loop may remove the key it was just given.
    // A null pos leaves key and value unchanged.
    void GetNextAssoc(POSITION& pos, KEY& key, VALUE& value) const
    {
        Assoc* a = static_cast<Assoc*>(pos);
        if (!a) {
            pos = nullptr;
            return;
        }
        key = a->key;
        value = a->value;
        pos = a->next;
    }

private:
    Assoc* FindOrAdd(const KEY& key)
    {
        auto it = m_index.find(key);
        if (it != m_index.end())
            return it->second;
        auto* a = new Assoc(key);
        a->prev = m_last;
        (m_last ? m_last->next : m_first) = a;
        m_last = a;
        m_index.emplace(key, a);
        return a;
    }
    // Adds to what is already here, so the assignment operator empties the map first. Walking the
    // chain rather than the index keeps the source's insertion order.
    void CopyFrom(const CMap& o)
    {
        for (Assoc* a = o.m_first; a; a = a->next)
            FindOrAdd(a->key)->value = a->value;
    }

    std::unordered_map<KEY, Assoc*, Hash> m_index;
    Assoc* m_first = nullptr;
    Assoc* m_last = nullptr;
};

// String keys compare with case, as the original.
class CMapStringToString : public CMap<CString, const char*, CString, const char*> {};
class CMapStringToPtr : public CMap<CString, const char*, void*, void*> {};
class CMapPtrToPtr : public CMap<void*, void*, void*, void*> {};
class CMapWordToPtr : public CMap<WORD, WORD, void*, void*> {};
