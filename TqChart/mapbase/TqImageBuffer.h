// CTqImageBuffer: a bounded first-in-first-out cache of world images by name.
//
// The cache owns every image in it. When it holds its maximum number of
// images, adding one first deletes the oldest addition; looking an image up
// does not refresh it.
#pragma once

#include <list>
#include <map>

#include "TqChart/mapbase/TqWorldImage.h"
#include "platform/core/AfxString.h"

class CTqImageBuffer {
 public:
  CTqImageBuffer();
  // Two caches would delete the same images.
  CTqImageBuffer(const CTqImageBuffer&) = delete;
  CTqImageBuffer& operator=(const CTqImageBuffer&) = delete;
  virtual ~CTqImageBuffer();

  // Takes ownership of image. An image already stored under name is deleted
  // and replaced; the name then counts as newly added.
  void AddImage(const CString& name, CTqWorldImage* image);
  // Null on a miss; the image stays owned by the cache.
  CTqWorldImage* FindImage(const CString& name) const;
  void Empty();
  int GetMaxBuffer() const { return m_maxBuffer; }
  // n below 1 becomes 1; lowering the maximum empties the whole cache.
  void SetMaxBuffer(int n);

 protected:
  std::map<CString, CTqWorldImage*> m_images;
  std::list<CString> m_names;  // in order of addition, oldest first
  int m_maxBuffer;
};
