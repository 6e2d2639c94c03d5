<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>HistoryManager</name>
    <message>
        <location filename="../../core/historymanager.cpp" line="+163"/>
        <source>Invalid record data</source>
        <translation>无效的记录数据</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Cannot create data directory</source>
        <translation>无法创建数据目录</translation>
    </message>
    <message>
        <location line="+9"/>
        <location line="+60"/>
        <location line="+213"/>
        <location line="+18"/>
        <location line="+384"/>
        <location line="+13"/>
        <location line="+13"/>
        <location line="+7"/>
        <location line="+16"/>
        <location line="+41"/>
        <source>Cannot open file: %1</source>
        <translation>无法打开文件：%1</translation>
    </message>
    <message>
        <location line="-457"/>
        <source>Cannot remove file</source>
        <translation>无法删除文件</translation>
    </message>
</context>
<context>
    <name>HistoryTableModel</name>
    <message>
        <location filename="../../core/historytablemodel.cpp" line="+53"/>
        <source>Male</source>
        <translation>男</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Female</source>
        <translation>女</translation>
    </message>
    <message>
        <location line="+39"/>
        <source>Select</source>
        <translation>选择</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Name</source>
        <translation>姓名</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Gender</source>
        <translation>性别</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Birth Date</source>
        <translation>出生日期</translation>
    </message>
</context>
<context>
    <name>UserDetailTableModel</name>
    <message>
        <location filename="../../core/userdetailtablemodel.cpp" line="+55"/>
        <source>Pass</source>
        <translation>通过</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Refer</source>
        <translation>转诊</translation>
    </message>
    <message>
        <location line="+31"/>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>OD SPH</source>
        <translation>OD 球镜</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>OD CYL</source>
        <translation>OD 柱镜</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>OD AXIS</source>
        <translation>OD 轴位</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>OS SPH</source>
        <translation>OS 球镜</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>OS CYL</source>
        <translation>OS 柱镜</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>OS AXIS</source>
        <translation>OS 轴位</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>PD</source>
        <translation>瞳距</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Screening results</source>
        <translation>筛查结果</translation>
    </message>
</context>
</TS>
