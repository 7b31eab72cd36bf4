#pragma once

#include "sheet/Cell.h"

#include <QList>
#include <QStringList>

// A sheet of text cells, row by row (an empty text leaves its cell empty).
inline sheet::Sheet sheetOf(const QList<QStringList>& rows)
{
    sheet::Sheet s;
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) {
            if (rows[r][c].isEmpty())
                continue;
            sheet::Cell cell;
            cell.type = sheet::Cell::Type::Text;
            cell.text = rows[r][c];
            s.setCell(r, c, cell);
        }
    return s;
}
