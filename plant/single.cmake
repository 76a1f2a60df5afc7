target_sources(zelk_plant PRIVATE
    state_space_form.h state_space_form.cpp
    num_denom_form.h num_denom_form.cpp
    zpk_form.h zpk_form.cpp
)
