<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>HistoryManager</name>
    <message>
        <location filename="../../core/historymanager.cpp" line="+163"/>
        <source>Invalid record data</source>
        <translation>Invalid record data</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Cannot create data directory</source>
        <translation>Cannot create data directory</translation>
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
        <translation>Cannot open file: %1</translation>
    </message>
    <message>
        <location line="-457"/>
        <source>Cannot remove file</source>
        <translation>Cannot remove file</translation>
    </message>
</context>
<context>
    <name>HistoryTableModel</name>
    <message>
        <location filename="../../core/historytablemodel.cpp" line="+53"/>
        <source>Male</source>
        <translation>Male</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Female</source>
        <translation>Female</translation>
    </message>
    <message>
        <location line="+39"/>
        <source>Select</source>
        <translation>Select</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Gender</source>
        <translation>Gender</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Birth Date</source>
        <translation>Birth Date</translation>
    </message>
</context>
<context>
    <name>UserDetailTableModel</name>
    <message>
        <location filename="../../core/userdetailtablemodel.cpp" line="+55"/>
        <source>Pass</source>
        <translation>Pass</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Refer</source>
        <translation>Refer</translation>
    </message>
    <message>
        <location line="+31"/>
        <source>Time</source>
        <translation>Time</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>OD SPH</source>
        <translation>OD SPH</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>OD CYL</source>
        <translation>OD CYL</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>OD AXIS</source>
        <translation>OD AXIS</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>OS SPH</source>
        <translation>OS SPH</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>OS CYL</source>
        <translation>OS CYL</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>OS AXIS</source>
        <translation>OS AXIS</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>PD</source>
        <translation>PD</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Screening results</source>
        <translation>Screening results</translation>
    </message>
</context>
</TS>
