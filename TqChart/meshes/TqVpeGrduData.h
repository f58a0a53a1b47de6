// CTqVpeGrduData: finite-volume mesh data that read their own input, for hosts
// that step through the items and time steps of one flexible-mesh result file.
//
// The geometry comes from a mesh text file or a ".grdu" data file; the values
// of one item at one time step come from a ".grdu" file, which may stay open
// so that the next time step reads values only. The object also knows the
// file's item names, a value range per item and the item shown.
#pragma once

#include <vector>

#include "TqChart/meshes/TqFvolGridData.h"
#include "platform/core/AfxColl.h"

struct GrdHeader;
struct xfioFile;

class CTqVpeGrduData : public CTqFvolGridData {
 public:
  CTqVpeGrduData();
  // The open file stays with the original; copies start without one.
  CTqVpeGrduData(const CTqVpeGrduData& other);
  CTqVpeGrduData& operator=(const CTqVpeGrduData& other);
  ~CTqVpeGrduData() override;

  // The mesh from a ".grdu" file (any case) or a mesh text file. 1 when read;
  // 0 otherwise, with the mesh as it was.
  int ReadBathymetryData(const char* path) override;
  // Geometry and the values of one item (from 1) at one time step (from 0) of
  // a ".grdu" file. 1 when read, 0 otherwise.
  int ReadDynamicItem(const char* path, int item, int timeStep) override;

  // New values from the file held open, on the geometry held; false, with the
  // mesh unchanged, when there is no open file or the values cannot be read.
  bool UpdateItem(int item, int timeStep);
  // One value per element into the cells, then the node values; false when
  // the count is not the element count.
  bool UpdateNodesAndElements(int item, std::vector<float>& values);
  // The value range from the node values other than the delete value;
  // -1e-155 for both without any.
  void SetMinMaxForScaling();

  // Takes the names of the file's items and resets every item's range to
  // unset; the path becomes the data's file path. The object's open file is
  // not touched; a file that cannot be opened changes nothing.
  void ReadItemNames(const char* path);
  // The data file that the overlay reloads items from.
  void SetFilePath(const CString& path) { m_filePath = path; }
  CString GetFilePath() const { return m_filePath; }
  // Takes effect at the end of the next read.
  void SetKeepFileOpen(bool keep) { m_keepFileOpen = keep; }
  bool IsFileOpen() const { return m_file != nullptr; }

  void SetCurrentItem(int item) { m_currentItem = item; }
  int GetCurrentItem() const { return m_currentItem; }
  // The current item's name; an item outside the names throws CInvalidArgException.
  CString GetItemName() const;
  void GetItemNames(CStringArray& names) const;
  CString GetItemUnit();
  CString GetCurrentItemTitle();
  void GetZMinMax(double* minimum, double* maximum) const;

  // The value range of an item (1-based); -1e-155 = not set. An item outside
  // the arrays throws CInvalidArgException.
  double GetItemMinimum(int item) const { return m_itemMinimum.GetAt(item - 1); }
  double GetItemMaximum(int item) const { return m_itemMaximum.GetAt(item - 1); }
  void SetItemRange(int item, double minimum, double maximum);
  bool HasItemRange(int item) const { return item >= 1 && item <= m_itemMinimum.GetSize(); }

 protected:
  // Static item n into a vector; 0 on success, -1 on failure (also for a data
  // type the vector cannot take: 4 for int, 1 for float, 1 or 2 for double).
  static int readStaticItem(GrdHeader* header, xfioFile* file, int n, std::vector<int>& out);
  static int readStaticItem(GrdHeader* header, xfioFile* file, int n, std::vector<float>& out);
  static int readStaticItem(GrdHeader* header, xfioFile* file, int n, std::vector<double>& out);
  // One item at one time step as floats (data type 1 or 4).
  static bool readDynamicItem(GrdHeader* header, xfioFile* file, int item, int timeStep,
                              std::vector<float>& values, double& time);

 private:
  struct SElement {
    int id;
    int count;      // 3 or 4
    int corner[4];  // 0-based node positions
  };
  void _closeFile();
  void _finishRead();
  int _readMeshText(const char* path);
  int _readGrduGeometry();
  // Installs a checked mesh and derives what depends on the geometry.
  void _install(const CString& projection, std::vector<CTqTriNode>& nodes,
                const std::vector<SElement>& elements);
  void _copyItems(const CTqVpeGrduData& other);

  GrdHeader* m_header = nullptr;  // owned
  xfioFile* m_file = nullptr;     // owned
  int m_currentItem = 1;
  CStringArray m_itemNames;
  bool m_keepFileOpen = true;
  CArray<double> m_itemMinimum;
  CArray<double> m_itemMaximum;
  CString m_filePath;
};
