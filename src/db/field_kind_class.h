#pragma once
// Classes of data-access field kinds shared by readers, the SQL builder, writers and the
// rejected-rows file, and the two text tests that go with them.
#include <string_view>

#include "platform/field_type.h"

namespace pelmora {

bool IsBinaryFieldKind(TFieldType kind);       // ftVarBytes, ftBlob, ftGraphic, ftOraBlob
bool IsMemoFieldKind(TFieldType kind);         // ftMemo, ftFmtMemo, ftOraClob, ftWideMemo
bool IsLargeObjectFieldKind(TFieldType kind);  // binary or memo
bool IsDateTimeFieldKind(TFieldType kind);     // ftDate, ftTime, ftDateTime, ftTimeStamp, ftTimeStampOffset
// ftSmallint, ftInteger, ftWord, ftFloat, ftCurrency, ftBCD, ftAutoInc, ftLargeint, ftShortint
// (not ftFMTBcd, ftLongWord, ftByte, ftExtended, ftSingle).
bool IsNumericFieldKind(TFieldType kind);

// Exactly "null": the marker a value is written as NULL with, by the database writer and the SQL
// script alike. "(null)" is how some tools show a NULL; a source that holds that text holds a text
// (the readers deliver NULL as NULL), so it is written as the text it is.
bool IsNullText(std::string_view value);
// Empty, "-", "--" or "N/A" in any case.
bool IsEmptyNumberText(std::string_view value);

}  // namespace pelmora
