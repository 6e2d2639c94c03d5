<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>AcuityDlg</name>
    <message>
        <source>Right Eye</source>
        <translation>右眼</translation>
    </message>
    <message>
        <source>Records</source>
        <translation>记录</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>结束</translation>
    </message>
    <message>
        <source>Live result</source>
        <translation>实时结果</translation>
    </message>
    <message>
        <source>Can't
See</source>
        <translation>看不清</translation>
    </message>
    <message>
        <source>Left Eye</source>
        <translation>左眼</translation>
    </message>
    <message>
        <source>Observation distance: 2 m</source>
        <translation>观察距离：2 米</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>重新测试</translation>
    </message>
    <message>
        <source>Return</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>All results saved</source>
        <translation>所有结果已保存</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>姓名</translation>
    </message>
    <message>
        <source>Sex</source>
        <translation>性别</translation>
    </message>
    <message>
        <source>Birth Date</source>
        <translation>出生日期</translation>
    </message>
    <message>
        <source>Test Time</source>
        <translation>测试时间</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>结果</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Search name / date</source>
        <translation>搜索姓名 / 日期</translation>
    </message>
    <message>
        <source>Right Eye: %1</source>
        <translation>右眼：%1</translation>
    </message>
    <message>
        <source>Left Eye: %1</source>
        <translation>左眼：%1</translation>
    </message>
    <message>
        <source>Birth date</source>
        <translation>出生日期</translation>
    </message>
    <message>
        <source>Test date</source>
        <translation>测试日期</translation>
    </message>
    <message>
        <source>(no name)</source>
        <translation>（无姓名）</translation>
    </message>
    <message>
        <source>L %1  R %2</source>
        <translation>左 %1  右 %2</translation>
    </message>
    <message>
        <source>No records</source>
        <translation>无记录</translation>
    </message>
    <message>
        <source>%1 / %2 records</source>
        <translation>%1 / %2 条记录</translation>
    </message>
    <message>
        <source>%1 matching records</source>
        <translation>%1 条匹配记录</translation>
    </message>
    <message>
        <source>Delete Records</source>
        <translation>删除记录</translation>
    </message>
    <message>
        <source>Please select records to delete.</source>
        <translation>请选择要删除的记录。</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Delete the selected %1 record(s)?</source>
        <translation>删除所选的 %1 条记录？</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Male</source>
        <translation>男</translation>
    </message>
    <message>
        <source>Female</source>
        <translation>女</translation>
    </message>
    <message>
        <source>%1 - %2/%3</source>
        <translation>%1 - %2/%3</translation>
    </message>
    <message>
        <source>&lt;0.1</source>
        <translation>&lt;0.1</translation>
    </message>
    <message>
        <source>Test result</source>
        <translation>测试结果</translation>
    </message>
    <message>
        <source>Naked-Eye Acuity Test</source>
        <translation>裸眼视力测试</translation>
    </message>
    <message>
        <source>Acuity</source>
        <translation>视力</translation>
    </message>
    <message>
        <source>↑</source>
        <translation>↑</translation>
    </message>
    <message>
        <source>←</source>
        <translation>←</translation>
    </message>
    <message>
        <source>→</source>
        <translation>→</translation>
    </message>
    <message>
        <source>↓</source>
        <translation>↓</translation>
    </message>
    <message>
        <source>Naked-Eye Acuity Result</source>
        <translation>裸眼视力结果</translation>
    </message>
    <message>
        <source>Acuity Records</source>
        <translation>视力记录</translation>
    </message>
    <message>
        <source>Acuity %1 (5-scale %2)</source>
        <translation>视力 %1（五分 %2）</translation>
    </message>
    <message>
        <source>%1 (5-scale %2)</source>
        <translation>%1（五分 %2）</translation>
    </message>
    <message>
        <source>Below 0.1</source>
        <translation>低于 0.1</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>全选</translation>
    </message>
</context>
<context>
    <name>MarsDlg</name>
    <message>
        <source>Right Eye</source>
        <translation>右眼</translation>
    </message>
    <message>
        <source>Records</source>
        <translation>记录</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>结束</translation>
    </message>
    <message>
        <source>Live result</source>
        <translation>实时结果</translation>
    </message>
    <message>
        <source>Can't
See</source>
        <translation>看不清</translation>
    </message>
    <message>
        <source>Left Eye</source>
        <translation>左眼</translation>
    </message>
    <message>
        <source>Observation distance: 2 m</source>
        <translation>观察距离：2 米</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>重新测试</translation>
    </message>
    <message>
        <source>Return</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>All results saved</source>
        <translation>所有结果已保存</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>姓名</translation>
    </message>
    <message>
        <source>Sex</source>
        <translation>性别</translation>
    </message>
    <message>
        <source>Birth Date</source>
        <translation>出生日期</translation>
    </message>
    <message>
        <source>Test Time</source>
        <translation>测试时间</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>结果</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Search name / date</source>
        <translation>搜索姓名 / 日期</translation>
    </message>
    <message>
        <source>Right Eye: %1</source>
        <translation>右眼：%1</translation>
    </message>
    <message>
        <source>Left Eye: %1</source>
        <translation>左眼：%1</translation>
    </message>
    <message>
        <source>Birth date</source>
        <translation>出生日期</translation>
    </message>
    <message>
        <source>Test date</source>
        <translation>测试日期</translation>
    </message>
    <message>
        <source>(no name)</source>
        <translation>（无姓名）</translation>
    </message>
    <message>
        <source>L %1  R %2</source>
        <translation>左 %1  右 %2</translation>
    </message>
    <message>
        <source>No records</source>
        <translation>无记录</translation>
    </message>
    <message>
        <source>%1 / %2 records</source>
        <translation>%1 / %2 条记录</translation>
    </message>
    <message>
        <source>%1 matching records</source>
        <translation>%1 条匹配记录</translation>
    </message>
    <message>
        <source>Delete Records</source>
        <translation>删除记录</translation>
    </message>
    <message>
        <source>Please select records to delete.</source>
        <translation>请选择要删除的记录。</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Delete the selected %1 record(s)?</source>
        <translation>删除所选的 %1 条记录？</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Male</source>
        <translation>男</translation>
    </message>
    <message>
        <source>Female</source>
        <translation>女</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>全选</translation>
    </message>
    <message>
        <source>Mars Contrast Sensitivity Test</source>
        <translation>Mars 对比敏感度测试</translation>
    </message>
    <message>
        <source>logCS</source>
        <translation>logCS</translation>
    </message>
    <message>
        <source>1</source>
        <translation>1</translation>
    </message>
    <message>
        <source>2</source>
        <translation>2</translation>
    </message>
    <message>
        <source>3</source>
        <translation>3</translation>
    </message>
    <message>
        <source>4</source>
        <translation>4</translation>
    </message>
    <message>
        <source>5</source>
        <translation>5</translation>
    </message>
    <message>
        <source>6</source>
        <translation>6</translation>
    </message>
    <message>
        <source>7</source>
        <translation>7</translation>
    </message>
    <message>
        <source>8</source>
        <translation>8</translation>
    </message>
    <message>
        <source>9</source>
        <translation>9</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>Mars Contrast Sensitivity Result (logCS)</source>
        <translation>Mars 对比敏感度结果 (logCS)</translation>
    </message>
    <message>
        <source>Mars Records</source>
        <translation>Mars 记录</translation>
    </message>
    <message>
        <source>logCS %1</source>
        <translation>logCS %1</translation>
    </message>
    <message>
        <source>%1/%2</source>
        <translation>%1/%2</translation>
    </message>
    <message>
        <source>Below measurable (Reduced)</source>
        <translation>低于可测（下降）</translation>
    </message>
    <message>
        <source>%1 - %2</source>
        <translation>%1 - %2</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>正常</translation>
    </message>
    <message>
        <source>Reduced</source>
        <translation>下降</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>logCS (L / R)</source>
        <translation>logCS (左/右)</translation>
    </message>
</context>
</TS>
