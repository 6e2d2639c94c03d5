<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>AcuityDlg</name>
    <message>
        <source>Right Eye</source>
        <translation>Ojo derecho</translation>
    </message>
    <message>
        <source>Records</source>
        <translation>Registros</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>Terminar</translation>
    </message>
    <message>
        <source>Live result</source>
        <translation>Resultado en vivo</translation>
    </message>
    <message>
        <source>Can't
See</source>
        <translation>No
distingue</translation>
    </message>
    <message>
        <source>Left Eye</source>
        <translation>Ojo izquierdo</translation>
    </message>
    <message>
        <source>Observation distance: 2 m</source>
        <translation>Distancia de observación: 2 m</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>Reiniciar</translation>
    </message>
    <message>
        <source>Return</source>
        <translation>Volver</translation>
    </message>
    <message>
        <source>All results saved</source>
        <translation>Todos los resultados guardados</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nombre</translation>
    </message>
    <message>
        <source>Sex</source>
        <translation>Sexo</translation>
    </message>
    <message>
        <source>Birth Date</source>
        <translation>Fecha de nacimiento</translation>
    </message>
    <message>
        <source>Test Time</source>
        <translation>Hora de la prueba</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Resultado</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Atrás</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Eliminar</translation>
    </message>
    <message>
        <source>Search name / date</source>
        <translation>Buscar nombre / fecha</translation>
    </message>
    <message>
        <source>Right Eye: %1</source>
        <translation>Ojo derecho: %1</translation>
    </message>
    <message>
        <source>Left Eye: %1</source>
        <translation>Ojo izquierdo: %1</translation>
    </message>
    <message>
        <source>Birth date</source>
        <translation>Nacimiento</translation>
    </message>
    <message>
        <source>Test date</source>
        <translation>Fecha de prueba</translation>
    </message>
    <message>
        <source>(no name)</source>
        <translation>(sin nombre)</translation>
    </message>
    <message>
        <source>L %1  R %2</source>
        <translation>I %1  D %2</translation>
    </message>
    <message>
        <source>No records</source>
        <translation>Sin registros</translation>
    </message>
    <message>
        <source>%1 / %2 records</source>
        <translation>%1 / %2 registros</translation>
    </message>
    <message>
        <source>%1 matching records</source>
        <translation>%1 registros coincidentes</translation>
    </message>
    <message>
        <source>Delete Records</source>
        <translation>Eliminar registros</translation>
    </message>
    <message>
        <source>Please select records to delete.</source>
        <translation>Seleccione los registros que desea eliminar.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Delete the selected %1 record(s)?</source>
        <translation>¿Eliminar los %1 registros seleccionados?</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Male</source>
        <translation>Masculino</translation>
    </message>
    <message>
        <source>Female</source>
        <translation>Femenino</translation>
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
        <translation>Resultado</translation>
    </message>
</context>
<context>
    <name>MarsDlg</name>
    <message>
        <source>Right Eye</source>
        <translation>Ojo derecho</translation>
    </message>
    <message>
        <source>Records</source>
        <translation>Registros</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>Terminar</translation>
    </message>
    <message>
        <source>Live result</source>
        <translation>Resultado en vivo</translation>
    </message>
    <message>
        <source>Can't
See</source>
        <translation>No
distingue</translation>
    </message>
    <message>
        <source>Left Eye</source>
        <translation>Ojo izquierdo</translation>
    </message>
    <message>
        <source>Observation distance: 2 m</source>
        <translation>Distancia de observación: 2 m</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>Reiniciar</translation>
    </message>
    <message>
        <source>Return</source>
        <translation>Volver</translation>
    </message>
    <message>
        <source>All results saved</source>
        <translation>Todos los resultados guardados</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nombre</translation>
    </message>
    <message>
        <source>Sex</source>
        <translation>Sexo</translation>
    </message>
    <message>
        <source>Birth Date</source>
        <translation>Fecha de nacimiento</translation>
    </message>
    <message>
        <source>Test Time</source>
        <translation>Hora de la prueba</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Resultado</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Atrás</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Eliminar</translation>
    </message>
    <message>
        <source>Search name / date</source>
        <translation>Buscar nombre / fecha</translation>
    </message>
    <message>
        <source>Right Eye: %1</source>
        <translation>Ojo derecho: %1</translation>
    </message>
    <message>
        <source>Left Eye: %1</source>
        <translation>Ojo izquierdo: %1</translation>
    </message>
    <message>
        <source>Birth date</source>
        <translation>Nacimiento</translation>
    </message>
    <message>
        <source>Test date</source>
        <translation>Fecha de prueba</translation>
    </message>
    <message>
        <source>(no name)</source>
        <translation>(sin nombre)</translation>
    </message>
    <message>
        <source>L %1  R %2</source>
        <translation>I %1  D %2</translation>
    </message>
    <message>
        <source>No records</source>
        <translation>Sin registros</translation>
    </message>
    <message>
        <source>%1 / %2 records</source>
        <translation>%1 / %2 registros</translation>
    </message>
    <message>
        <source>%1 matching records</source>
        <translation>%1 registros coincidentes</translation>
    </message>
    <message>
        <source>Delete Records</source>
        <translation>Eliminar registros</translation>
    </message>
    <message>
        <source>Please select records to delete.</source>
        <translation>Seleccione los registros que desea eliminar.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Delete the selected %1 record(s)?</source>
        <translation>¿Eliminar los %1 registros seleccionados?</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Male</source>
        <translation>Masculino</translation>
    </message>
    <message>
        <source>Female</source>
        <translation>Femenino</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Todos</translation>
    </message>
    <message>
        <source>Mars Contrast Sensitivity Test</source>
        <translation>Prueba de sensibilidad al contraste Mars</translation>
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
        <translation>Resultado de sensibilidad al contraste Mars (logCS)</translation>
    </message>
    <message>
        <source>Mars Records</source>
        <translation>Registros Mars</translation>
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
        <translation>Por debajo de lo medible (Reducida)</translation>
    </message>
    <message>
        <source>%1 - %2</source>
        <translation>%1 - %2</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Reduced</source>
        <translation>Reducida</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>logCS (L / R)</source>
        <translation>logCS (I / D)</translation>
    </message>
</context>
</TS>
