#pragma once

#include <QString>

// The HTML skeletons of the report e-mails, with {{name}} placeholders.
QString singleReportTemplate();
QString batchReportTemplate();
