// CTqConvert: the value converter of a custom axis. A caller derives from it
// and supplies a monotonic pair of inverse functions, and optionally a list of
// tic values (filled in CreateDefaultTics, owned by the derived class).
#pragma once

class CTqConvert {
 public:
  CTqConvert() = default;
  virtual ~CTqConvert() {}
  virtual double Convert(double value) { return value; }
  virtual double InvConvert(double value) { return value; }
  virtual void CreateDefaultTics() {}

  int AreCustomTicsUsed() const { return m_customTicsEnabled; }
  void EnableCustomTics(int enable) { m_customTicsEnabled = enable; }
  void SetMinMax(double min, double max) {
    m_min = min;
    m_max = max;
  }
  // Builds the tics (CreateDefaultTics) and hands them out with their count
  // and the least number inside the range for them to be used.
  double* GetCustomTics(int& count, int& limit) {
    CreateDefaultTics();
    count = m_ticCount;
    limit = m_ticLimit;
    return m_tics;
  }

 protected:
  double* m_tics = nullptr;  // not freed here
  int m_ticCount = 0;
  int m_ticLimit = 6;
  double m_min = 0.0;  // the range of the axis given last (SetMinMax)
  double m_max = 0.0;
  int m_customTicsEnabled = 0;
};
