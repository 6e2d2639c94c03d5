<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>ColorVisionDlg</name>
    <message>
        <source>%1 / %2 records</source>
        <translation>%1 / %2 条记录</translation>
    </message>
    <message>
        <source>%1 matching records</source>
        <translation>%1 条匹配记录</translation>
    </message>
    <message>
        <source>(no name)</source>
        <translation>(无姓名)</translation>
    </message>
    <message>
        <source>Abnormal only</source>
        <translation>仅看异常</translation>
    </message>
    <message>
        <source>All test results are recorded.</source>
        <translation>所有检测结果均已记录。</translation>
    </message>
    <message>
        <source>Birth date</source>
        <translation>出生日期</translation>
    </message>
    <message>
        <source>Can't tell</source>
        <translation>无法分辨</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Circle</source>
        <translation>圆形</translation>
    </message>
    <message>
        <source>Circle triangle</source>
        <translation>圆形和三角形</translation>
    </message>
    <message>
        <source>Color Vision Deficiency</source>
        <translation>色觉异常</translation>
    </message>
    <message>
        <source>Color Vision Test</source>
        <translation>色觉检测</translation>
    </message>
    <message>
        <source>Color vision config not available</source>
        <translation>色觉检测配置不可用</translation>
    </message>
    <message>
        <source>Conclusion</source>
        <translation>结论</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Delete Records</source>
        <translation>删除记录</translation>
    </message>
    <message>
        <source>Delete the selected %1 record(s)?</source>
        <translation>删除选中的 %1 条记录？</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Failed to update records.</source>
        <translation>更新记录失败。</translation>
    </message>
    <message>
        <source>Female</source>
        <translation>女</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>For reference only, not a medical diagnosis.</source>
        <translation>仅供参考，不作为医学诊断。</translation>
    </message>
    <message>
        <source>Image load failed</source>
        <translation>图片加载失败</translation>
    </message>
    <message>
        <source>Item %1</source>
        <translation>第 %1 题</translation>
    </message>
    <message>
        <source>Male</source>
        <translation>男</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>姓名</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一题</translation>
    </message>
    <message>
        <source>No records</source>
        <translation>暂无记录</translation>
    </message>
    <message>
        <source>Normal Color Vision</source>
        <translation>色觉正常</translation>
    </message>
    <message>
        <source>Not answered</source>
        <translation>未作答</translation>
    </message>
    <message>
        <source>Nothing</source>
        <translation>什么都看不到</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Please select records to delete.</source>
        <translation>请选择要删除的记录。</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>上一题</translation>
    </message>
    <message>
        <source>Records</source>
        <translation>记录</translation>
    </message>
    <message>
        <source>Records reached the limit of %1.
Please clear old records in History.</source>
        <translation>记录已达到 %1 条上限。
请在记录中清理旧记录。</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>重新开始</translation>
    </message>
    <message>
        <source>Return</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>Scissors circle</source>
        <translation>剪刀和圆形</translation>
    </message>
    <message>
        <source>Search name / date</source>
        <translation>搜索姓名 / 日期</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>全选</translation>
    </message>
    <message>
        <source>Sex</source>
        <translation>性别</translation>
    </message>
    <message>
        <source>Square</source>
        <translation>正方形</translation>
    </message>
    <message>
        <source>Square Triangle</source>
        <translation>正方形和三角形</translation>
    </message>
    <message>
        <source>Storage Full</source>
        <translation>存储已满</translation>
    </message>
    <message>
        <source>Teapot</source>
        <translation>茶壶</translation>
    </message>
    <message>
        <source>Test Records</source>
        <translation>检测记录</translation>
    </message>
    <message>
        <source>Test time</source>
        <translation>检测时间</translation>
    </message>
    <message>
        <source>Total %1  Correct %2  Wrong %3</source>
        <translation>共 %1 题  正确 %2  错误 %3</translation>
    </message>
    <message>
        <source>Triangle</source>
        <translation>三角形</translation>
    </message>
    <message>
        <source>What figure do you see?</source>
        <translation>您看到了什么图形？</translation>
    </message>
    <message>
        <source>What number do you see?</source>
        <translation>您看到了什么数字？</translation>
    </message>
    <message>
        <source>Wrong items:</source>
        <translation>错误题目：</translation>
    </message>
</context>
</TS>
