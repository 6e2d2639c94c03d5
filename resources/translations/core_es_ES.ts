<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>HistoryManager</name>
    <message>
        <location filename="../../core/historymanager.cpp" line="+163"/>
        <source>Invalid record data</source>
        <translation>Datos de registro no válidos</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Cannot create data directory</source>
        <translation>No se puede crear el directorio de datos</translation>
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
        <translation>No se puede abrir el archivo: %1</translation>
    </message>
    <message>
        <location line="-457"/>
        <source>Cannot remove file</source>
        <translation>No se puede eliminar el archivo</translation>
    </message>
</context>
<context>
    <name>HistoryTableModel</name>
    <message>
        <location filename="../../core/historytablemodel.cpp" line="+53"/>
        <source>Male</source>
        <translation>Masculino</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Female</source>
        <translation>Femenino</translation>
    </message>
    <message>
        <location line="+39"/>
        <source>Select</source>
        <translation>Seleccionar</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Name</source>
        <translation>Nombre</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Gender</source>
        <translation>Género</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Birth Date</source>
        <translation>Fecha de nacimiento</translation>
    </message>
</context>
<context>
    <name>UserDetailTableModel</name>
    <message>
        <location filename="../../core/userdetailtablemodel.cpp" line="+55"/>
        <source>Pass</source>
        <translation>Aprobado</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Refer</source>
        <translation>Derivar</translation>
    </message>
    <message>
        <location line="+31"/>
        <source>Time</source>
        <translation>Hora</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>OD SPH</source>
        <translation>OD ESF</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>OD CYL</source>
        <translation>OD CIL</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>OD AXIS</source>
        <translation>OD EJE</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>OS SPH</source>
        <translation>OS ESF</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>OS CYL</source>
        <translation>OS CIL</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>OS AXIS</source>
        <translation>OS EJE</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>PD</source>
        <translation>DP</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Screening results</source>
        <translation>Resultados del cribado</translation>
    </message>
</context>
</TS>
