// CTqElementBlock: room for the many elements of one mesh side by side, on
// large pages where the system has them.
//
// A mesh of a million elements made one `new` at a time takes a million heap
// blocks, whose pages the system hands out one small page at a time as they
// are first written; in a fresh process that first touch, not the elements'
// own work, is most of what making the mesh costs. A block maps the room for
// them all at once and asks for large pages before anything is written.
//
// Elements made in a block are deleted one by one as any other (their
// delete finds the block, see CTqVertexElement::operator delete); the room
// goes back to the system with the last of them, so elements handed on
// (SwapElements) keep their block alive. Small meshes are not worth a large
// page: below some 2 MB of elements, and wherever the room cannot be
// mapped, Make makes the elements on the heap.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

class CTqVertexElement;

class CTqElementBlock {
 public:
  // Room for `count` elements of at most `bytes` each.
  CTqElementBlock(size_t count, size_t bytes);
  // Room no element took stays mapped until the last element made here is deleted.
  ~CTqElementBlock();
  CTqElementBlock(const CTqElementBlock&) = delete;
  CTqElementBlock& operator=(const CTqElementBlock&) = delete;

  // A new E made from args, in the block while it has room, else on the heap.
  template <class E, class... Args>
  E* Make(Args&&... args) {
    static_assert(alignof(E) <= kAlign, "an element aligned wider than the block");
    void* room = _Room(sizeof(E));
    if (!room) return new E(std::forward<Args>(args)...);
    E* element = ::new (room) E(std::forward<Args>(args)...);
    _Placed(element);
    return element;
  }

  // Called by the element's delete after its destructor ran: the room of an
  // element made in a block.
  static void Release(void* room);

 private:
  static constexpr size_t kAlign = 8;
  struct SControl;
  // Room for `bytes` in the current chunk or the next; null when none is left.
  void* _Room(size_t bytes);
  // Marks a new element as one of the block's.
  void _Placed(CTqVertexElement* element);

  SControl* m_control = nullptr;
  char* m_next = nullptr;  // the free room of the current chunk
  char* m_chunkEnd = nullptr;
  char* m_end = nullptr;  // the end of the mapping
  size_t m_counted = 0;   // elements counted in the control's live count and not yet made
};
