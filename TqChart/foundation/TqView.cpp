/*
 * Moves the view rectangle's four coordinates to and from their own parameter-file section. Reader
 * and writer each walk a small table pairing a keyword with a coordinate, so the two tables must
 * keep the same pairs.
 */
#include "TqChart/foundation/TqView.h"

#include "TqChart/foundation/TqLoadOrder.h"
#include "suite/pset2004/pset2004.h"

const CString CTqView::ID_VIEW TQ_INIT_TEXT("TQ_View_Definition");
const CString CTqView::ID_X0 TQ_INIT_TEXT("x0");
const CString CTqView::ID_Y0 TQ_INIT_TEXT("y0");
const CString CTqView::ID_X1 TQ_INIT_TEXT("x1");
const CString CTqView::ID_Y1 TQ_INIT_TEXT("y1");

CTqView::~CTqView() = default;

void CTqView::ReadProperties(void* file) {
  void* section = psetSectionByNameNum(file, ID_VIEW, 1);
  if (!section) return;
  // The table holds references, so assigning through it in the loop changes the rectangle itself;
  // the writer's table needs only copies.
  const struct {
    const CString& name;
    double& value;
  } fields[] = {{ID_X0, x0}, {ID_Y0, y0}, {ID_X1, x1}, {ID_Y1, y1}};
  for (const auto& field : fields)
    if (void* keyword = psetKeywordByNameNum(section, field.name, 1))
      field.value = psetGetDouble(psetParamByNum(keyword, 1));
}

void CTqView::WriteProperties(void* builder) {
  psetAddSection(builder, ID_VIEW);
  const struct {
    const CString& name;
    double value;
  } fields[] = {{ID_X0, x0}, {ID_Y0, y0}, {ID_X1, x1}, {ID_Y1, y1}};
  for (const auto& field : fields) {
    psetAddKeyword(builder, field.name);
    psetAddDouble(builder, field.value);
  }
  psetEndSection(builder);
}
