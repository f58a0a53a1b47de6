// CTqLineSeriesFile: a line-series data file (values along a one-dimensional
// axis for several items over an equidistant calendar time axis), with a
// selection of items whose values it interpolates linearly in time.
//
// ReadItems(time) keeps the values of the two time steps that bracket the
// time and blends them into the item data; moving on by one step reads only
// the new step. Values equal to the file's float delete value take no part in
// a blend: a point whose weighted value is missing stays missing.
//
// CTqMapProfileGrdReader fixes the items a map profile needs: those that
// place the profile line and three items of values at its points.
#pragma once

#include <vector>

#include "TqChart/foundation/datetime/TqDateTime.h"
#include "platform/core/AfxString.h"
#include "platform/core/WinTypes.h"
#include "suite/xfio/xfio.h"

class CTqLineSeriesFile {
 public:
  enum ETimeValid : int {
    E_TIME_INSIDE = 0,       // inside the time axis
    E_TIME_BEFORE = 1,       // before the first step
    E_TIME_AFTER = 2,        // at or after the last step
    E_TIME_SINGLE_STEP = 3,  // the file has exactly one time step (or none)
  };
  enum EShiftItems : int {
    E_SHIFT_FORWARD = 0,   // the later step values over the earlier ones
    E_SHIFT_BACKWARD = 1,  // the earlier step values over the later ones
  };
  // The value sets of the protected ReadItems.
  enum EValueSet : int { E_SET_EARLIER = 0, E_SET_LATER = 1, E_SET_ITEM_DATA = 2 };

  CTqLineSeriesFile();
  // Copies would release the same file handle and arrays twice; none are offered.
  CTqLineSeriesFile(const CTqLineSeriesFile&) = delete;
  CTqLineSeriesFile& operator=(const CTqLineSeriesFile&) = delete;

  virtual ~CTqLineSeriesFile();
  // Closes what is open first. 1 opened; 0 when the data-file library refused
  // the file, or when the file holds no time step and declares an axis of more
  // than 1,048,576 elements without listing its points.
  virtual int OpenFile(const char* path);
  virtual void CloseFile();
  // Selects a 1-based item of the open file; unknown numbers add nothing.
  virtual void AddItem(int itemNumber);
  // Drops the selection; the file and the bracket stay.
  virtual void RemoveAllItems();

 protected:
  // Reads time step step of every selected item into one value set (EValueSet).
  virtual void ReadItems(int valueSet, int step);

 public:
  // The item data at time: blended between the bracketing steps, those of the
  // first or last step outside the axis, those of step 0 with one step, and
  // the delete value with no step.
  virtual void ReadItems(const CTqDateTime& time);
  // ReadItems at the time last asked for.
  virtual void UpdateItems();

 protected:
  virtual void ShiftItems(EShiftItems direction);

 public:
  xfioFile* GetFile() const { return m_file; }
  GrdHeader* GetHeader() const { return m_header; }
  CString GetFileName() const { return m_fileName; }
  void GetGeoInfoA(CString& projection, double& longitude, double& latitude, double& orientation) const;
  int GetItemCount() const { return m_itemCount; }

  const std::vector<int>* GetItemNo() const { return &m_itemNumbers; }
  const std::vector<float*>* GetItemData() const { return &m_itemData; }
  void SetUBGConversion(int convert) { m_ubgConversion = convert; }
  int GetUBGConversion() const { return m_ubgConversion; }

  CTqDateTime GetStartTime() const;
  CTqDateTime GetEndTime() const;
  double GetTimeStep() const { return m_timeStep; }
  long GetTimeUnit() const { return m_timeUnit; }
  int GetNumberOfTimeSteps() const { return m_timeSteps; }

  // Item descriptions by 1-based item number; without an open file the fixed
  // answers ("", 999, 0, untouched outputs, -1e-255, -1e-35).
  CString GetItemName(int item) const;
  long GetQtyItemType(int item) const;
  CString GetQtyItemTypeText(int item) const;
  long GetQtyItemUnit(int item) const;
  CString GetQtyItemUnitText(int item) const;
  long GetQtyItemUserUnit(int item) const;
  CString GetQtyItemUserUnitText(int item) const;
  // 1000 (metre) or 2401 (degree) when the item's unit converts into it, else 0.
  long GetQtyItemProjUnit(int item) const;
  CString GetQtyItemProjUnitText(int item) const;
  unsigned long GetItemSize(int item) const;
  void GetItemMinMax(int item, double& minimum, double& maximum) const;
  double GetDeleteValueDouble() const;
  float GetDeleteValueFloat() const;

 protected:
  ETimeValid _Time2TimeStepBracket(const CTqDateTime& time, int& earlierStep, double& earlierWeight,
                                   int& laterStep, double& laterWeight) const;

 private:
  void _init();
  void _dealloc();
  void _dealloc_items();
  // Reads step into the value set; false (and the set's arrays hold the delete
  // value) when the file could not deliver it.
  bool _ReadStep(int valueSet, int step);
  std::vector<float*>* _ValueSet(int valueSet);
  void _FillDelete(std::vector<float*>& set);
  // Whether the open file backs every item's element count: it stores a time
  // step, or each longer axis lists its points.
  bool _AxesBacked() const;
  // The item of the selection's entry k and its element count.
  GrdItem* _Item(int itemNumber) const;

  GrdHeader* m_header;  // owned
  xfioFile* m_file;     // owned
  CString m_fileName;
  int m_ubgConversion;
  CString m_projection;
  double m_originLongitude;
  double m_originLatitude;
  double m_orientation;
  CTqDateTime m_startDate;
  int m_timeSteps;
  long m_timeUnit;
  double m_startOffset;
  double m_timeStep;
  std::vector<int> m_itemNumbers;
  std::vector<float*> m_earlier;   // owned arrays
  std::vector<float*> m_later;     // owned arrays
  std::vector<float*> m_itemData;  // owned arrays
  int m_bracket[2];
  int m_itemCount;
  CTqDateTime m_currentTime;
};

class CTqMapProfileGrdReader : public CTqLineSeriesFile {
 public:
  enum ELineLocation : int {
    E_LINE_DISTANCE = 0,  // distances from the base line (one item)
    E_LINE_XY = 1,        // x and y coordinates (two items)
  };

  CTqMapProfileGrdReader();
  ~CTqMapProfileGrdReader() override;
  // The base's OpenFile, then the line items the location needs and the three point items.
  int OpenFile(const char* path) override;

  void SetLineLocation(ELineLocation location) { m_lineLocation = location; }
  ELineLocation GetLineLocation() const { return m_lineLocation; }
  void SetLineItems(int distanceItem, int xItem, int yItem);
  void GetLineItems(int& distanceItem, int& xItem, int& yItem) const;
  void SetPointItems(int item1, int item2, int item3);
  void GetPointItems(int& item1, int& item2, int& item3) const;
  operator const CTqMapProfileGrdReader*() const { return this; }

 private:
  ELineLocation m_lineLocation;
  int m_lineItems[3];
  int m_pointItems[3];
};
