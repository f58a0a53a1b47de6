// MFC collections: lists iterated by POSITION and bounds-checked arrays.
//
// An element access outside the bounds (an index outside 0..size-1, a null
// POSITION, the head of an empty list) throws CIndexOutOfRangeException, which
// is a CInvalidArgException as MFC's checked accessors throw; nothing is
// changed by a throwing call. POSITIONs stay valid until their own element is
// removed.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/core/AfxException.h"
#include "platform/core/AfxObject.h"
#include "platform/core/AfxString.h"

struct TqPositionTag {};
typedef TqPositionTag* POSITION;

// A doubly linked list of TYPE values; ARG_TYPE is how values are passed in.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
 public:
  explicit CList(INT_PTR blockSize = 10) { (void)blockSize; }  // nodes are allocated one by one
  ~CList() override { RemoveAll(); }
  CList(const CList&) = delete;
  CList& operator=(const CList&) = delete;

  INT_PTR GetCount() const { return m_count; }
  INT_PTR GetSize() const { return m_count; }
  BOOL IsEmpty() const { return m_count == 0; }

  TYPE& GetHead() { return _Checked(m_head)->data; }
  const TYPE& GetHead() const { return _Checked(m_head)->data; }
  TYPE& GetTail() { return _Checked(m_tail)->data; }
  const TYPE& GetTail() const { return _Checked(m_tail)->data; }

  TYPE RemoveHead() {
    Node* node = _Checked(m_head);
    TYPE value = std::move(node->data);
    _Unlink(node);
    return value;
  }
  TYPE RemoveTail() {
    Node* node = _Checked(m_tail);
    TYPE value = std::move(node->data);
    _Unlink(node);
    return value;
  }

  POSITION AddHead(ARG_TYPE value) { return _InsertAfter(nullptr, value); }
  POSITION AddTail(ARG_TYPE value) { return _InsertAfter(m_tail, value); }
  // Copies every element of `other` to the front / the end, keeping its order.
  void AddHead(const CList* other) {
    if (!other) return;
    Node* after = nullptr;
    for (Node* n = other->m_head; n; n = n->next) after = _Node(_InsertAfter(after, n->data));
  }
  void AddTail(const CList* other) {
    if (!other) return;
    for (Node* n = other->m_head; n; n = n->next) _InsertAfter(m_tail, n->data);
  }

  void RemoveAll() {
    while (m_head) _Unlink(m_head);
  }

  POSITION GetHeadPosition() const { return _Pos(m_head); }
  POSITION GetTailPosition() const { return _Pos(m_tail); }
  // Return the element at `pos` and move `pos` on (to null after the last).
  TYPE& GetNext(POSITION& pos) {
    Node* node = _Checked(_Node(pos));
    pos = _Pos(node->next);
    return node->data;
  }
  const TYPE& GetNext(POSITION& pos) const {
    Node* node = _Checked(_Node(pos));
    pos = _Pos(node->next);
    return node->data;
  }
  TYPE& GetPrev(POSITION& pos) {
    Node* node = _Checked(_Node(pos));
    pos = _Pos(node->prev);
    return node->data;
  }
  const TYPE& GetPrev(POSITION& pos) const {
    Node* node = _Checked(_Node(pos));
    pos = _Pos(node->prev);
    return node->data;
  }

  TYPE& GetAt(POSITION pos) { return _Checked(_Node(pos))->data; }
  const TYPE& GetAt(POSITION pos) const { return _Checked(_Node(pos))->data; }
  void SetAt(POSITION pos, ARG_TYPE value) { _Checked(_Node(pos))->data = value; }
  void RemoveAt(POSITION pos) { _Unlink(_Checked(_Node(pos))); }

  POSITION InsertBefore(POSITION pos, ARG_TYPE value) {
    if (!pos) return AddHead(value);
    return _InsertAfter(_Checked(_Node(pos))->prev, value);
  }
  POSITION InsertAfter(POSITION pos, ARG_TYPE value) {
    if (!pos) return AddTail(value);
    return _InsertAfter(_Checked(_Node(pos)), value);
  }

  // The position of the first element equal to `value` after `startAfter`
  // (from the head when null); null when there is none.
  POSITION Find(ARG_TYPE value, POSITION startAfter = nullptr) const {
    Node* n = startAfter ? _Checked(_Node(startAfter))->next : m_head;
    for (; n; n = n->next) {
      if (n->data == value) return _Pos(n);
    }
    return nullptr;
  }
  // The position of the element at `index`; null when out of range.
  POSITION FindIndex(INT_PTR index) const {
    if (index < 0 || index >= m_count) return nullptr;
    Node* n = m_head;
    while (index-- > 0) n = n->next;
    return _Pos(n);
  }

 private:
  struct Node : TqPositionTag {
    template <class V>
    explicit Node(V&& v) : data(std::forward<V>(v)) {}
    Node* prev = nullptr;
    Node* next = nullptr;
    TYPE data;
  };

  static Node* _Node(POSITION pos) { return static_cast<Node*>(pos); }
  static POSITION _Pos(Node* node) { return node; }
  Node* _Checked(Node* node) const {
    if (!node) AfxThrowIndexOutOfRangeException(-1, 0);
    return node;
  }
  // Inserts after `prev` (at the head when null).
  POSITION _InsertAfter(Node* prev, ARG_TYPE value) {
    Node* node = new Node(value);
    node->prev = prev;
    node->next = prev ? prev->next : m_head;
    if (node->next) {
      node->next->prev = node;
    } else {
      m_tail = node;
    }
    if (prev) {
      prev->next = node;
    } else {
      m_head = node;
    }
    ++m_count;
    return node;
  }
  void _Unlink(Node* node) {
    (node->prev ? node->prev->next : m_head) = node->next;
    (node->next ? node->next->prev : m_tail) = node->prev;
    --m_count;
    delete node;
  }

  Node* m_head = nullptr;
  Node* m_tail = nullptr;
  INT_PTR m_count = 0;
};

class CStringList : public CList<CString, const char*> {
  DECLARE_DYNAMIC(CStringList)
 public:
  explicit CStringList(INT_PTR blockSize = 10) : CList(blockSize) {}
  using CList::AddHead;
  using CList::AddTail;
  POSITION AddHead(const CString& value) { return CList::AddHead(value.GetString()); }
  POSITION AddTail(const CString& value) { return CList::AddTail(value.GetString()); }
};

class CPtrList : public CList<void*, void*> {
  DECLARE_DYNAMIC(CPtrList)
 public:
  explicit CPtrList(INT_PTR blockSize = 10) : CList(blockSize) {}
};

class CObList : public CList<CObject*, CObject*> {
  DECLARE_DYNAMIC(CObList)
 public:
  explicit CObList(INT_PTR blockSize = 10) : CList(blockSize) {}
};

// A growable array of TYPE values with checked element access.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
 public:
  CArray() = default;
  CArray(const CArray&) = delete;
  CArray& operator=(const CArray&) = delete;

  INT_PTR GetSize() const { return (INT_PTR)m_data.size(); }
  INT_PTR GetCount() const { return (INT_PTR)m_data.size(); }
  BOOL IsEmpty() const { return m_data.empty(); }
  INT_PTR GetUpperBound() const { return GetSize() - 1; }
  // New elements are value-initialised; a negative size is an invalid argument.
  void SetSize(INT_PTR newSize, INT_PTR growBy = -1) {
    (void)growBy;
    if (newSize < 0) AfxThrowInvalidArgException();
    m_data.resize((size_t)newSize);
  }
  void FreeExtra() { m_data.shrink_to_fit(); }
  void RemoveAll() { m_data.clear(); }

  const TYPE& GetAt(INT_PTR index) const { return m_data[_Checked(index)]; }
  TYPE& GetAt(INT_PTR index) { return m_data[_Checked(index)]; }
  void SetAt(INT_PTR index, ARG_TYPE value) { m_data[_Checked(index)] = value; }
  TYPE& ElementAt(INT_PTR index) { return m_data[_Checked(index)]; }
  const TYPE& ElementAt(INT_PTR index) const { return m_data[_Checked(index)]; }
  const TYPE& operator[](INT_PTR index) const { return GetAt(index); }
  TYPE& operator[](INT_PTR index) { return ElementAt(index); }
  const TYPE* GetData() const { return m_data.data(); }
  TYPE* GetData() { return m_data.data(); }

  // Sets the element, growing the array when `index` lies beyond its end.
  void SetAtGrow(INT_PTR index, ARG_TYPE value) {
    if (index < 0) AfxThrowIndexOutOfRangeException(index, GetSize());
    if (index >= GetSize()) m_data.resize((size_t)index + 1);
    m_data[(size_t)index] = value;
  }
  INT_PTR Add(ARG_TYPE value) {
    m_data.push_back(value);
    return GetSize() - 1;
  }
  // Appends a copy of `src`; returns the index of its first element here.
  INT_PTR Append(const CArray& src) {
    INT_PTR first = GetSize();
    if (&src == this) {
      std::vector<TYPE> copy(m_data);
      m_data.insert(m_data.end(), copy.begin(), copy.end());
    } else {
      m_data.insert(m_data.end(), src.m_data.begin(), src.m_data.end());
    }
    return first;
  }
  void Copy(const CArray& src) {
    if (&src != this) m_data = src.m_data;
  }
  // Inserts `count` copies at `index`; an index at or beyond the end grows the
  // array to it first, as MFC does.
  void InsertAt(INT_PTR index, ARG_TYPE value, INT_PTR count = 1) {
    if (index < 0 || count < 0) AfxThrowIndexOutOfRangeException(index, GetSize());
    TYPE copy(value);
    if (index > GetSize()) m_data.resize((size_t)index);
    m_data.insert(m_data.begin() + index, (size_t)count, copy);
  }
  void RemoveAt(INT_PTR index, INT_PTR count = 1) {
    if (index < 0 || count < 0 || index + count > GetSize())
      AfxThrowIndexOutOfRangeException(index, GetSize());
    m_data.erase(m_data.begin() + index, m_data.begin() + index + count);
  }

 private:
  size_t _Checked(INT_PTR index) const {
    if (index < 0 || index >= GetSize()) AfxThrowIndexOutOfRangeException(index, GetSize());
    return (size_t)index;
  }

  std::vector<TYPE> m_data;
};

class CStringArray : public CArray<CString, const CString&> {
  DECLARE_DYNAMIC(CStringArray)
 public:
  using CArray::Add;
  INT_PTR Add(const char* value) { return CArray::Add(CString(value)); }
};

class CPtrArray : public CArray<void*, void*> {
  DECLARE_DYNAMIC(CPtrArray)
};

class CObArray : public CArray<CObject*, CObject*> {
  DECLARE_DYNAMIC(CObArray)
};

class CDWordArray : public CArray<DWORD, DWORD> {
  DECLARE_DYNAMIC(CDWordArray)
};
