// A simple river network: numbered river points and branches, each branch an
// ordered list of those points, read from the network file of the network
// editor or from the model file of the basin model.
//
// The points are converted into the chart's map coordinates while they are
// read. The data own every river point with its wrapper and wrapped point and
// every branch; a branch refers to points of the data's point list.
#pragma once

#include "TqChart/foundation/TqPointWrapper.h"
#include "TqGeoReferencedData.h"
#include "platform/core/AfxColl.h"

class CTqSimpleRiverPoint : public CObject {
 public:
  CTqSimpleRiverPoint(int number, CTqPointWrapper* point) : m_number(number), m_point(point) {}
  // Frees neither the wrapper nor its point: CTqSimpleRiverData::Empty does.
  ~CTqSimpleRiverPoint() override;

  int m_number;
  CTqPointWrapper* m_point;
};

class CTqSimpleRiver : public CObject {
 public:
  explicit CTqSimpleRiver(const CString& name) : m_name(name), m_points(10) {}
  ~CTqSimpleRiver() override;

  CString m_name;
  CObList m_points;  // CTqSimpleRiverPoint*, not owned
};

class CTqSimpleRiverData : public CTqGeoReferencedData {
 public:
  CTqSimpleRiverData();
  // Copies would share the owned points; a host reads into a second object.
  CTqSimpleRiverData(const CTqSimpleRiverData&) = delete;
  CTqSimpleRiverData& operator=(const CTqSimpleRiverData&) = delete;

  ~CTqSimpleRiverData() override;
  // Network-editor layout: target "Riverline_Network_editor". 1 read, 0 when
  // the file cannot be loaded (the network held stays).
  virtual int ReadRvlnwkfromFile(const char* path);
  // Basin-model layout: target "Basinmark". 0 also when a required section is
  // missing; the network held stays in both cases.
  virtual int ReadBasinmarkfromFile(const char* path);
  // Deletes every branch and every river point with its wrapper and point.
  virtual void Empty();
  // The stored path (full non-zero) or its file name and extension only.
  virtual CString GetFileName(int full);
  // The river point numbered number, or null, searched from the hint position
  // towards the number; falls back to the scan from the head.
  virtual CTqSimpleRiverPoint* GetPointListPointFast(long number, POSITION& position);
  // The river point numbered number, or null, scanned from the head; the
  // position ends at the node after the point found (null after the last).
  virtual CTqSimpleRiverPoint* GetPointListPointSlow(long number, POSITION& position);

  CObList* GetRiverList() { return &m_riverList; }
  CObList* GetPointList() { return &m_pointList; }

 protected:
  // Empties and deletes every branch; the points stay.
  virtual void ClearRiverList();

 private:
  // The start of a read whose file loaded: the old network and its extremes go.
  void _StartRead();
  // Appends a new river point converted with converter and widens the extremes.
  CTqSimpleRiverPoint* _AddPoint(int number, double x, double y, const CTqPointConverter& converter);
  // Takes projection as the source projection unless it is empty or the "no projection" text.
  void _TakeProjection(const CString& projection);

  CObList m_pointList;  // CTqSimpleRiverPoint*, owned
  CObList m_riverList;  // CTqSimpleRiver*, owned
  CString m_fileName;
  // While a network-editor file's branches are read: where each point number
  // stands in the point list, so that a branch in any order is looked up
  // without walking the list, with the answers of the walk. Null otherwise.
  class NumberIndex;
  NumberIndex* m_readIndex = nullptr;
};
