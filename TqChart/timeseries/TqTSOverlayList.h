// CTqTSOverlayList: turns an array of item definitions into a time-series
// chart. It reads the items' data files in two passes: the first finds the
// time axes of all files (calendar or relative, the earliest start) and sets
// up the chart's axes and a second coordinate system, with its own vertical
// axis on the right, for items of the secondary axis; the second makes one
// overlay per definition, reads every item once per time step and fans the
// values out to the definitions that show it, converts units, and sets the
// chart's data area and view to the extent of all series.
//
// Horizontal world coordinates are seconds; a calendar time is the number of
// seconds since 1899-12-30 00:00:00, and the coordinate systems then draw
// dates from that origin. The list keeps the extent so that a host can put
// it into time-axis definitions and rescale its saved views. The overlays and
// a second coordinate system it creates belong to the chart.
#pragma once

#include <vector>

#include "TqChart/foundation/TqChartDef.h"
#include "TqChart/foundation/TqTSItemDef.h"
#include "TqChart/foundation/TqTimeAxisDef.h"
#include "TqChart/foundation/datetime/TqDateTime.h"
#include "platform/core/AfxString.h"
#include "suite/xfio/xfio.h"

class CTqChart;
class CTqTSOverlay;

class CTqTSOverlayList : public CTqChartDef {
 public:
  // One time step of one item as read from a data file.
  class CRawVector {
   public:
    virtual ~CRawVector() = default;
    // n elements; new ones 0.
    virtual void Resize(int n) = 0;
    virtual void* GetData() = 0;
    virtual double GetValue(int i) = 0;
    // A CFloatVector for 1, a CDoubleVector for 2, null otherwise; the caller deletes it.
    static CRawVector* Create(xfioSimpleType type);
  };
  class CFloatVector : public CRawVector {
   public:
    void Resize(int n) override { m_values.resize(static_cast<size_t>(n < 0 ? 0 : n), 0.0f); }
    void* GetData() override { return m_values.data(); }
    double GetValue(int i) override { return m_values[static_cast<size_t>(i)]; }
    int GetSize() const { return static_cast<int>(m_values.size()); }

   private:
    std::vector<float> m_values;
  };
  class CDoubleVector : public CRawVector {
   public:
    void Resize(int n) override { m_values.resize(static_cast<size_t>(n < 0 ? 0 : n), 0.0); }
    void* GetData() override { return m_values.data(); }
    double GetValue(int i) override { return m_values[static_cast<size_t>(i)]; }
    int GetSize() const { return static_cast<int>(m_values.size()); }

   private:
    std::vector<double> m_values;
  };

  CTqTSOverlayList();
  CTqTSOverlayList(const CTqTSOverlayList& other) = default;
  CTqTSOverlayList& operator=(const CTqTSOverlayList& other) = default;
  virtual ~CTqTSOverlayList();

  // Loads the series of items[0 .. count-1] into a created chart and updates
  // the definitions from their files. primary may be null; secondary is used
  // when an item belongs to the secondary axis. Returns 1 when it ran to the
  // end, 0 when it stopped at a file of a type other than 1 or 4 or could not
  // start (no chart or no coordinate system).
  virtual int AddItemsToChart(CTqChart* chart, CTqTSItemDef* items, int count, CTqTimeAxisDef* primary,
                              CTqTimeAxisDef* secondary);
  // Writes the extent of the last load into the definition.
  virtual void GetAxisExtreme(CTqTimeAxisDef* def);
  // Writes the extent into `extent` and rescales the two view definitions so
  // that a saved zoom keeps its relative place inside the data.
  virtual void UpdateViewAndExtent(CTqTimeAxisDef* extent, CTqTimeAxisDef* primaryView,
                                   CTqTimeAxisDef* secondaryView);
  virtual double GetTMin();
  // A new overlay for one definition; the caller owns it.
  virtual CTqTSOverlay* CreateTSOverlay();
  // Brings the definition up to date with the item of its data file.
  virtual void SynchronizeItemInfo(GrdItem* item, CTqTSItemDef* def);

  CString GetFileTitle() const { return m_fileTitle; }
  double GetTMax() const { return m_tMax; }
  void GetPrimaryYExtent(double& min, double& max) const {
    min = m_yMin;
    max = m_yMax;
  }
  void GetSecondaryYExtent(double& min, double& max) const {
    min = m_y2Min;
    max = m_y2Max;
  }
  int IsCalendar() const { return m_calendar; }
  CTqDateTime GetStartDate() const { return m_startDate; }

  // A range whose ends are equal is opened up: the maximum grows by
  // max(|max| / 10, 1), then the minimum shrinks by max(|new max| / 10, 1).
  static void WidenRange(double& min, double& max);

 protected:
  CString m_fileTitle;
  float m_deleteValFloat = -1e-35f;
  double m_deleteValDouble = -1e-255;
  double m_tMin = 1e-35;  // seconds; 1e-35 marks an extent not set
  double m_tMax = 1e-35;
  double m_yMin = 1e-35;
  double m_yMax = 1e-35;
  double m_y2Min = 1e-35;
  double m_y2Max = 1e-35;
  int m_calendar = 0;
  CTqDateTime m_startDate;

 private:
  struct SFileAxis;
  // The time axis of an open file, by its type; false for a type outside 1 to 4.
  static bool _ReadTimeAxis(GrdHeader* header, SFileAxis& axis);
  void _SetUpCoordinateSystems(CTqChart* chart, CTqTimeAxisDef* primary, CTqTimeAxisDef* secondary,
                               bool anyPrimary, bool anySecondary, bool allSeconds);
  // Second pass over one file; false when the file's type stops the load.
  bool _LoadFile(CTqChart* chart, const CString& fileName, CTqTSItemDef* items, int count,
                 std::vector<CTqTSOverlay*>& overlays, double& runMin, double& runMax, bool& primarySet,
                 bool& secondarySet);
};
