#pragma once

#include <QString>

// The four statement fragments of the current view. All empty in the combined view; otherwise
// each holds fixed keywords and numeric codes only, so the statements of the tree and its
// windows append them as text:
//   LayerFilter         " and isLayer<digit>=1 "
//   SourceTypeFilter    " and Source_type in (<codes>) "   (empty: no restriction)
//   TargetTypeFilter    " and Target_type in (<codes>) "   (empty: no restriction)
//   RelationCodeFilter  " and relation_code in (<codes>) " (empty: no restriction)
struct TViewFilters
{
    QString LayerFilter;
    QString SourceTypeFilter;
    QString TargetTypeFilter;
    QString RelationCodeFilter;

    bool operator==(const TViewFilters&) const = default;
};
