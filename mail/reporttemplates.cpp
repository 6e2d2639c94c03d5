/*
 * Provides two complete HTML e-mail pages, one for a single record and one for a batch, each
 * assembled by document() from a style sheet and a body fragment. The {{name}} placeholders are
 * returned untouched; label texts as well as values are placeholders, so both wording and data are
 * supplied outside these templates. Each call builds a fresh string from the raw literals.
 */
#include "reporttemplates.h"

namespace {

// Style for the single report: an 800-pixel container with left-aligned label cells;
// judgement-pass and judgement-refer colour the judgement cell.
const char singleStyle[] = R"(
body { font-family: Arial, sans-serif; background-color: #f4f4f4; padding: 20px; }
.container { max-width: 800px; margin: 0 auto; background: white; padding: 30px; border-radius: 10px; box-shadow: 0 2px 10px rgba(0,0,0,0.1); }
.header { text-align: center; border-bottom: 3px solid #007bff; padding-bottom: 20px; margin-bottom: 30px; }
.header h1 { color: #007bff; margin: 0; }
.results-table { width: 100%; border-collapse: collapse; margin: 20px 0; }
.results-table th { background-color: #007bff; color: white; padding: 12px; text-align: left; }
.results-table td { padding: 10px; border-bottom: 1px solid #ddd; }
.judgement-pass { color: green; font-weight: bold; }
.judgement-refer { color: red; font-weight: bold; }
.footer { text-align: center; margin-top: 30px; padding-top: 20px; border-top: 1px solid #ddd; color: #777; font-size: 12px; }
)";

// Same look widened to 1200 pixels, with smaller, centred cells to fit the batch table's thirteen
// columns.
const char batchStyle[] = R"(
body { font-family: Arial, sans-serif; background-color: #f4f4f4; padding: 20px; }
.container { max-width: 1200px; margin: 0 auto; background: white; padding: 30px; border-radius: 10px; box-shadow: 0 2px 10px rgba(0,0,0,0.1); }
.header { text-align: center; border-bottom: 3px solid #007bff; padding-bottom: 20px; margin-bottom: 30px; }
.header h1 { color: #007bff; margin: 0; }
.results-table { width: 100%; border-collapse: collapse; margin: 20px 0; font-size: 14px; }
.results-table th { background-color: #007bff; color: white; padding: 8px; text-align: center; }
.results-table td { padding: 8px; border-bottom: 1px solid #ddd; text-align: center; }
.judgement-pass { color: green; font-weight: bold; }
.judgement-refer { color: red; font-weight: bold; }
.footer { text-align: center; margin-top: 30px; padding-top: 20px; border-top: 1px solid #ddd; color: #777; font-size: 12px; }
)";

// Labels and values sit in two tables; {{judgementClass}} takes a class name, and the style
// defines judgement-pass and judgement-refer for it.
const char singleBody[] = R"(<div class="container">
<div class="header"><h1>{{title}}</h1></div>
<h2>{{patientInfo}}</h2>
<table class="results-table">
<tr><th>{{labelName}}</th><td>{{userName}}</td></tr>
<tr><th>{{labelGender}}</th><td>{{gender}}</td></tr>
<tr><th>{{labelBirthDate}}</th><td>{{birthDate}}</td></tr>
<tr><th>{{labelTestTime}}</th><td>{{testTime}}</td></tr>
</table>
<h2>{{testResults}}</h2>
<table class="results-table">
<thead><tr><th>{{labelItem}}</th><th>{{labelRightEye}}</th><th>{{labelLeftEye}}</th></tr></thead>
<tbody>
<tr><td>{{labelSphere}}</td><td>{{rightSphere}}</td><td>{{leftSphere}}</td></tr>
<tr><td>{{labelCylinder}}</td><td>{{rightCylinder}}</td><td>{{leftCylinder}}</td></tr>
<tr><td>{{labelAxis}}</td><td>{{rightAxis}}</td><td>{{leftAxis}}</td></tr>
<tr><td colspan="2">{{labelIpd}}</td><td>{{ipd}}</td></tr>
<tr><td colspan="2">{{labelJudgement}}</td><td class="{{judgementClass}}">{{judgement}}</td></tr>
</tbody>
</table>
<div class="footer">
<p>{{footer1}}</p>
<p>{{labelReportTime}}: {{reportTime}}</p>
</div>
</div>
)";

// {{recordRows}} takes the rows as ready markup; each row needs thirteen cells to line up with the
// header above.
const char batchBody[] = R"(<div class="container">
<div class="header"><h1>{{title}}</h1></div>
<h2>{{summary}}</h2>
<p>{{totalRecords}}</p>
<table class="results-table">
<thead><tr><th>{{labelNo}}</th><th>{{labelName}}</th><th>{{labelGender}}</th><th>{{labelBirthDate}}</th><th>{{labelTestTime}}</th><th>{{labelRS}}</th><th>{{labelRC}}</th><th>{{labelAxisR}}</th><th>{{labelLS}}</th><th>{{labelLC}}</th><th>{{labelAxisL}}</th><th>{{labelIPD}}</th><th>{{labelJudgement}}</th></tr></thead>
<tbody>{{recordRows}}</tbody>
</table>
<div class="footer">
<p>{{footer1}}</p>
<p>{{labelReportTime}}: {{reportTime}}</p>
</div>
</div>
)";

// Wraps style and body in a UTF-8 HTML page; both literals are decoded as UTF-8, so any non-ASCII
// text in them survives.
QString document(const char *style, const char *body)
{
    return QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"UTF-8\">\n<style>")
        + QString::fromUtf8(style) + QStringLiteral("</style>\n</head>\n<body>\n") + QString::fromUtf8(body)
        + QStringLiteral("</body>\n</html>\n");
}

} // namespace

QString singleReportTemplate()
{
    return document(singleStyle, singleBody);
}

QString batchReportTemplate()
{
    return document(batchStyle, batchBody);
}
