target_sources(zelk_settings PRIVATE
    initial_cond_form.h initial_cond_form.cpp
    set_dmethod_form.h set_dmethod_form.cpp
    io_update_form.h io_update_form.cpp
    schedule_port_form.h schedule_port_form.cpp
    run_dialog.h run_dialog.cpp
    method_form.h method_form.cpp
)
