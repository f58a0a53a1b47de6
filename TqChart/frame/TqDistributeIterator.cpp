/*
 * Thins a sequence out by comparing a running position with the next position due; each item needs
 * one Accept followed by one Step.
 */
#include "TqDistributeIterator.h"

CTqDistributeIterator::CTqDistributeIterator(int64_t n, int64_t m, EDistributeTypes rule)
    : m_rule(rule), m_limit(static_cast<double>(m)) {
  // For n = 10 and m = 4 the step is 2.5, so positions 0, 3, 5 and 8 are taken.
  if (rule == E_SPREAD && m < n && m > 0) m_step = static_cast<double>(n) / static_cast<double>(m);
}

CTqDistributeIterator::~CTqDistributeIterator() = default;

bool CTqDistributeIterator::Accept() {
  if (m_rule == E_FIRST && m_position >= m_limit) return false;
  if (m_position < m_next) return false;
  m_next += m_step;
  return true;
}
