// CTqTimeIndicatorOverlay: a thin vertical line across the view at the
// current time of an animation or a simulation. World x 0 is the start time;
// the line stands at the seconds between the start and the current time,
// drawn through whichever coordinate system is active.
#pragma once

#include "TqChart/foundation/datetime/TqDateTime.h"
#include "TqChart/frame/TqOverlay.h"

class CTqTimeIndicatorOverlay : public CTqOverlay {
 public:
  CTqTimeIndicatorOverlay() = default;
  CTqTimeIndicatorOverlay(const CTqTimeIndicatorOverlay& other) = default;
  CTqTimeIndicatorOverlay& operator=(const CTqTimeIndicatorOverlay& other) = default;
  ~CTqTimeIndicatorOverlay() override;

  void Draw(CDC* dc) override;

  void SetTimeStart(const CTqDateTime& start);
  void SetTimeNow(const CTqDateTime& now);
  // The current time minus the start time, in seconds.
  double GetOffset() const;

 protected:
  CTqDateTime m_timeStart;
  CTqDateTime m_timeNow;
  int m_startSet = 0;
  int m_nowSet = 0;
};
