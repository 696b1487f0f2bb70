/*
 * Sorts data-access field kinds into binary, memo, date-time and numeric classes by fixed
 * membership lists. It also recognises the texts that stand for NULL and for an empty number.
 */
#include "db/field_kind_class.h"

#include "platform/strings.h"

namespace pelmora {

bool IsBinaryFieldKind(TFieldType k) { return k == ftVarBytes || k == ftBlob || k == ftGraphic || k == ftOraBlob; }
bool IsMemoFieldKind(TFieldType k) { return k == ftMemo || k == ftFmtMemo || k == ftOraClob || k == ftWideMemo; }
bool IsLargeObjectFieldKind(TFieldType k) { return IsBinaryFieldKind(k) || IsMemoFieldKind(k); }
bool IsDateTimeFieldKind(TFieldType k) {
  return k == ftDate || k == ftTime || k == ftDateTime || k == ftTimeStamp || k == ftTimeStampOffset;
}
bool IsNumericFieldKind(TFieldType k) {
  switch (k) {
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD: case ftAutoInc:
    case ftLargeint: case ftShortint:
      return true;
    default: return false;
  }
}

// Case matters: "NULL" and "Null" are ordinary text.
bool IsNullText(std::string_view value) { return value == "null"; }

bool IsEmptyNumberText(std::string_view value) {
  // Blanks are not trimmed, so " " is not an empty number, while "n/a" is one through SameText.
  return value.empty() || value == "-" || value == "--" || SameText(value, "N/A");
}

}  // namespace pelmora
