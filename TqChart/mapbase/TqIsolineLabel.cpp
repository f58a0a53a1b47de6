/*
 * Builds, copies and assigns labels so that each label's box always works on that label's own
 * corner nodes. Every constructor and the assignment end by linking the box again.
 */
#include "TqChart/mapbase/TqIsolineLabel.h"

CTqIsolineLabel::CTqIsolineLabel() : CTqIsolineLabel(CString(), 0.0, 0.0, 0.0) {}

CTqIsolineLabel::CTqIsolineLabel(const CString& text, double x, double y, double angle)
    : m_x(x),
      m_y(y),
      m_angle(angle),
      m_width(0.0),
      m_text(text),
      m_box(false),
      m_levelIndex(-1),
      m_textAlign(0) {
  // Linked while the corners are still unset, so corner values written to m_nodes later reach the
  // box without another call.
  _linkBox();
}

CTqIsolineLabel::CTqIsolineLabel(const CTqIsolineLabel& other)
    : m_x(other.m_x),
      m_y(other.m_y),
      m_angle(other.m_angle),
      m_width(other.m_width),
      m_text(other.m_text),
      m_box(other.m_box),
      m_levelIndex(other.m_levelIndex),
      m_textAlign(other.m_textAlign) {
  for (int i = 0; i < 4; ++i) m_nodes[i] = other.m_nodes[i];
  _linkBox();
}

CTqIsolineLabel& CTqIsolineLabel::operator=(const CTqIsolineLabel& other) {
  if (this != &other) {
    m_x = other.m_x;
    m_y = other.m_y;
    m_angle = other.m_angle;
    m_width = other.m_width;
    m_text = other.m_text;
    m_box = other.m_box;
    for (int i = 0; i < 4; ++i) m_nodes[i] = other.m_nodes[i];
    m_levelIndex = other.m_levelIndex;
    m_textAlign = other.m_textAlign;
    // Must come after the assignment of m_box, which could otherwise go on referring to the other
    // label's nodes.
    _linkBox();
  }
  return *this;
}

CTqIsolineLabel::~CTqIsolineLabel() = default;

void CTqIsolineLabel::_linkBox() { m_box.SetNodes(m_nodes); }
