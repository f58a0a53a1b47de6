// CTqDistributeIterator: decides, item by item, which of n items to take so
// that m of them are taken: the first m (E_FIRST), m spread evenly over the n
// (E_SPREAD), or all of them (any other rule).
#pragma once

#include <cstdint>

class CTqDistributeIterator {
 public:
  enum EDistributeTypes : int { E_FIRST = 0, E_SPREAD = 1, E_ALL = 2 };

  CTqDistributeIterator(int64_t n, int64_t m, EDistributeTypes rule);
  CTqDistributeIterator(const CTqDistributeIterator&) = default;
  CTqDistributeIterator& operator=(const CTqDistributeIterator&) = default;
  virtual ~CTqDistributeIterator();

  // Whether to take the item at the present position.
  bool Accept();
  // Moves to the next item.
  void Step() { m_position += 1.0; }
  CTqDistributeIterator& operator++() {
    Step();
    return *this;
  }

 private:
  EDistributeTypes m_rule;
  double m_step = 1.0;
  double m_next = 0.0;
  double m_position = 0.0;
  double m_limit;
};
