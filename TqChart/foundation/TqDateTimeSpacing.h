// Calendar steps for time axes whose tics fall on month, year, decade or
// century boundaries. Axis values are seconds from a reference date; the
// current step is the first day of the current month and year, at 00:00.
#pragma once

#include "TqChart/foundation/datetime/TqDateTime.h"

class CTqDateTimeSpacing {
 public:
  CTqDateTimeSpacing(const CTqDateTimeSpacing& other);
  CTqDateTimeSpacing& operator=(const CTqDateTimeSpacing& other);
  // Year and month from the start date.
  CTqDateTimeSpacing(const CTqDateTime& reference, const CTqDateTime& start, const CTqDateTime& end);
  // The range as seconds from the reference; startOfYear non-zero starts at January.
  CTqDateTimeSpacing(const CTqDateTime& reference, double startOffset, double endOffset, int startOfYear);
  virtual ~CTqDateTimeSpacing() = default;

  CTqDateTime GetStartDateTime() const { return m_start; }
  CTqDateTime GetEndDateTime() const { return m_end; }
  // The current step's date; invalid beyond year 9999.
  CTqDateTime GetDateTime() const;
  // The current step's offset from the reference, in seconds.
  double GetSeconds() const;

  CTqDateTime IncByMonth();
  CTqDateTime IncByYear();
  CTqDateTime IncByDecade();
  CTqDateTime IncByCentury();
  void FloorDecade();
  void FloorCentury();
  // 1 January of the last year of the current decade / century; the state is kept.
  CTqDateTime GetCeilOfDecade() const;
  CTqDateTime GetCeilOfCentury() const;

 protected:
  void _copy(const CTqDateTimeSpacing& other);

 private:
  CTqDateTimeSpacing() = default;

  CTqDateTime m_reference;
  CTqDateTime m_start;
  CTqDateTime m_end;
  int m_year = 0;
  int m_month = 1;  // 1-12
};
