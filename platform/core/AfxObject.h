// CObject with run-time class information.
//
// The virtual operations come in MFC's order (GetRuntimeClass, the destructor,
// Serialize, AssertValid, Dump): derived classes of the chart count their own
// slots after these five.
#pragma once

#include "platform/core/WinTypes.h"

class CObject;
class CArchive;
class CDumpContext;

// One static descriptor per class. The address is the identity of the class, so a copied
// descriptor would not match in IsDerivedFrom.
struct CRuntimeClass {
  const char* m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;  // 0xFFFF for classes that are not serialisable
  // Null for classes without dynamic creation; CreateObject() then returns null instead of calling
  // it.
  CObject* (*m_pfnCreateObject)();
  // Null only at the root, which is what ends the walk in IsDerivedFrom.
  const CRuntimeClass* m_pBaseClass;

  CObject* CreateObject() const;
  BOOL IsDerivedFrom(const CRuntimeClass* base) const;
};

class CObject {
 public:
  virtual const CRuntimeClass* GetRuntimeClass() const;
  // Virtual so that an object made through CreateObject can be deleted by its CObject pointer.
  virtual ~CObject() = default;
  virtual void Serialize(CArchive& ar);
  virtual void AssertValid() const;
  virtual void Dump(CDumpContext& dc) const;

  BOOL IsKindOf(const CRuntimeClass* cls) const;
  BOOL IsSerializable() const;

  static const CRuntimeClass classCObject;

 protected:
  CObject() = default;

 private:
  // Deleting these also removes the implicit copy operations of derived classes.
  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

// Leaves the access level at public, so members declared after the macro need their own access
// specifier.
#define DECLARE_DYNAMIC(class_name)                            \
 public:                                                       \
  static const CRuntimeClass class##class_name;                \
  const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject* CreateObject();

#define DECLARE_SERIAL(class_name) DECLARE_DYNCREATE(class_name)

// The initialiser holds only constants and addresses, so descriptors do not depend on the order in
// which source files are initialised. The base named here must be the real one, since IsKindOf
// follows this link.
#define TQ_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, schema, pfnNew)                       \
  const CRuntimeClass class_name::class##class_name = {#class_name, (int)sizeof(class_name), schema, \
                                                       pfnNew, RUNTIME_CLASS(base_class_name)};     \
  const CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
  TQ_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

// The class needs a default constructor. The schema stays 0xFFFF, so such a class can be created
// by descriptor but IsSerializable gives FALSE.
#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                      \
  CObject* class_name::CreateObject() { return new class_name; }               \
  TQ_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

// Differs from IMPLEMENT_DYNCREATE only in the schema; any value but 0xFFFF makes IsSerializable
// TRUE.
#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema)               \
  CObject* class_name::CreateObject() { return new class_name; }              \
  TQ_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, class_name::CreateObject)

// Checked downcast: null when `obj` is not of class `class_name` or derived.
#define DYNAMIC_DOWNCAST(class_name, obj) \
  (((obj) && (obj)->IsKindOf(RUNTIME_CLASS(class_name))) ? static_cast<class_name*>(obj) : nullptr)
